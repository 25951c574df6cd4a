#pragma once

// The title a list page gives itself, which names the list's playlist.

#include "text/text.h"

namespace vx {

// The text of the page's first <title> element, in the page's own bytes (code
// page 936), with runs of white space (line breaks included) made one space
// and none at either end. Empty when the page has no closed title; at most
// 4 KB of it is kept.
Text list_page_title(const Text& page);

}  // namespace vx
