#pragma once

// The response headers a resumable download reads: its validators, the range a
// 206 carries and the wait a busy server asks for.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// "bytes first-last/total", "bytes first-last/*" or "bytes */total".
struct ContentRange {
    std::optional<std::uint64_t> first;  // absent in the unsatisfied form
    std::optional<std::uint64_t> last;
    std::optional<std::uint64_t> total;  // absent for "*"
};
std::optional<ContentRange> parse_content_range(std::string_view value);

// Delta-seconds or an HTTP-date (a date in the past gives zero).
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value, std::time_t now);

// The longest Retry-After honoured: a server asking for more is asked again sooner.
inline constexpr std::chrono::seconds kLongestRetryAfter{60};

// What a later If-Range may carry: the strong ETag, else the Last-Modified
// date; none when neither is usable (weak, empty, overlong or with bytes a
// header line cannot hold).
std::optional<std::string> resume_validator(std::optional<std::string_view> etag,
                                            std::optional<std::string_view> last_modified);

}  // namespace vx
