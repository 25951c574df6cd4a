#pragma once

// The one way to a word a user reads, from the window and the command line
// alike: the source is the Chinese, in UTF-8; the catalogue installed (none
// by default) may give it in another language. lupdate finds the words by
// these functions' names (see app/words/CMakeLists.txt), so the context and
// the source are always literals at the call.

#include <QString>
#include <string>

#include "text/text.h"

namespace vx {

QString translated(const char* context, const char* source);

// The same as UTF-8 bytes, for the terminal.
std::string translated_utf8(const char* context, const char* source);

// The same in code page 936, the form the track list's words are kept in.
// The English catalogue is ASCII, which that code page holds as it is.
Text translated_text(const char* context, const char* source);

}  // namespace vx
