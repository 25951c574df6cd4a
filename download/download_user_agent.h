#pragma once

// The user agent every download request sends, the plain fetch's and each
// byte range's alike: servers see one client.

namespace vx {

inline constexpr const char* kDownloadUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace vx
