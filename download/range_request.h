#pragma once

// One byte range of a file as a split download asks for it, and what its
// answer must be for the bytes to be used.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_user_agent.h"
#include "http/curl_handle.h"
#include "http/proxy_choice.h"

namespace vx {

// An easy handle set up for "GET address" with the plain fetch's form
// (HTTP/1.0, "Accept: */*", "Pragma: no-cache", the fixed user agent, redirects
// over http and https) plus "Range: bytes=begin-(end-1)" and "If-Range:
// validator". The callbacks are the caller's. Empty when curl could not be
// set up or the validator does not fit on a header line.
struct RangeRequest {
    CurlEasy easy;
    CurlSlist headers;
};
std::optional<RangeRequest> make_range_request(const std::string& address, std::uint64_t begin,
                                               std::uint64_t end, std::string_view validator,
                                               std::chrono::milliseconds connect_limit,
                                               int receive_buffer = 0,
                                               const ProxyChoice& proxy = {});

enum class RangeAnswer {
    take,       // a 206 for the asked offset of the same file: write its bytes
    try_again,  // a busy or failing server (5xx, 408, 429): ask again later
    fall_back,  // anything else: the server does not serve this file in ranges
};

// A range's answer is used only when it is a 206 whose Content-Range starts at
// the asked offset and gives the file's known total. A 200 (the file changed,
// or ranges are not served), a 416 or any other answer never fills a range.
RangeAnswer judge_range_answer(long status, std::optional<std::string_view> content_range,
                               std::uint64_t offset, std::uint64_t total);

// Whether a 206 to "If-Range: validator" comes from the copy the held bytes
// came from: the same ETag when asked by tag, the same Last-Modified when
// asked by date. A cache may ignore If-Range and answer from another copy;
// its bytes must never be mixed with ours.
bool same_copy(std::string_view validator, std::optional<std::string_view> etag,
               std::optional<std::string_view> last_modified);

}  // namespace vx
