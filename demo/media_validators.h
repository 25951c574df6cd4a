#pragma once

// The validators the media server sends with every file, so that a client can
// resume a download and be sure the rest belongs to the same file.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// One date for every file of the demo site: its files never change.
inline constexpr std::string_view kMediaLastModified = "Mon, 01 Jul 2024 08:00:00 GMT";

// A strong tag, quotes included, that depends on the file's path, its title
// (code page 936) and its size: the same file always gets the same tag.
std::string media_etag(std::string_view path, std::string_view title, std::size_t size);

// Whether a conditional request may be answered 304: If-None-Match lists the
// file's tag (or "*"); without it, If-Modified-Since names the file's date.
// Plain requests (both empty) always get the file.
bool not_modified(std::string_view if_none_match, std::string_view if_modified_since,
                  std::string_view etag, std::string_view last_modified);

}  // namespace vx
