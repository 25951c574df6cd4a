#pragma once

// What a cache or a rate limiter in front of a media server sends in place of
// a track, labelled as binary (200 application/octet-stream): an error page,
// a login page, a JSON error, a line of text. The demo site can answer every
// media request with them, so that a user can watch the program refuse them.

#include <cstddef>
#include <string_view>

namespace vx {

inline constexpr std::string_view kBadBodyType = "application/octet-stream";

// The pages in turn: `turn` 0, 1, 2, 3, then again from the first.
std::string_view bad_body(std::size_t turn);

}  // namespace vx
