#pragma once

// The far-network benchmark's case for a whole list: the window reading every
// page a list page's pager links to, against curl fetching the same pages one
// after another.

#include <filesystem>

namespace vx::bench {

// The nine pages of a demo list with all_pages on, from the Search click to
// the last page's rows, against one curl run over the nine addresses.
void pages_case(const std::filesystem::path& config);

}  // namespace vx::bench
