#pragma once

// Text from the site on its way to a terminal or a script. A name could hold
// escape sequences that rewrite the user's terminal, or tabs and line ends
// that break a column: they are written as \xNN; marks that reorder or break
// a line (bidi controls, U+2028, U+2029) as \u{NNNN}. Widths count a Chinese
// character as two columns, as terminals draw it.

#include <string>
#include <string_view>

namespace vx {

// `utf8` with every control character (C0, DEL and C1) and every byte of an
// invalid sequence as \xNN, and the bidi controls and line and paragraph
// separators as \u{NNNN}.
std::string terminal_safe(std::string_view utf8);

// `utf8` as a JSON string, quotes included; controls as \u00NN and each
// invalid sequence as \uFFFD, so that the line is always valid UTF-8.
std::string json_string(std::string_view utf8);

// The columns `utf8` takes on a terminal.
int display_width(std::string_view utf8);

// The longest start of `utf8` that fits in `columns`, never cutting a
// character.
std::string cut_to_width(std::string_view utf8, int columns);

}  // namespace vx
