#pragma once

// A track's name as the program holds it. List pages are written in code page
// 936; a row keeps its name in UTF-8 from the moment it is made, so that the
// list, the collection and both front doors read one text.

#include <string>
#include <string_view>

namespace vx {

// The UTF-8 name of a track whose list page gave `page_name` (code page 936).
// Bytes that do not decode show as U+FFFD; nothing is dropped silently.
std::string track_name_from_page(std::string_view page_name);

}  // namespace vx
