/*
 * Decodes a list page's code page 936 track name into UTF-8 through cp936_to_utf8.
 */
#include "app/core/list/track_name.h"

#include "text/codepage.h"

namespace vx {

std::string track_name_from_page(std::string_view page_name) {
    return cp936_to_utf8(page_name);
}

}  // namespace vx
