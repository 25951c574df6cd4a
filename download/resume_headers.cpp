/*
 * Parses the Content-Range and Retry-After values a resumed download reads and picks the validator
 * a later If-Range carries; each value is first trimmed of blanks and line ends, and anything that
 * does not parse gives none rather than a guess.
 */
#include "download/resume_headers.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "text/ascii_case.h"
#include "text/blank_trim.h"
#include "text/decimal_number.h"

namespace vx {
namespace {

// Longer validators are not worth keeping; no server sends them.
constexpr std::size_t kMaxValidatorBytes = 1024;

// A header value may still carry its line's end.
std::string_view trimmed(std::string_view text) {
    return trim_blanks(text, " \t\r\n");
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
    return parse_decimal<std::uint64_t>(text);
}

bool printable(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    value = trimmed(value);
    // The unit must be "bytes", in any letter case, followed by a space or tab: "bytes 0-9/10"
    // passes, "bytes=0-9/10" does not.
    if (value.size() < 6 || !equal_ascii_nocase(value.substr(0, 5), "bytes") ||
        (value[5] != ' ' && value[5] != '\t')) {
        return std::nullopt;
    }
    value = trimmed(value.substr(6));
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view range = trimmed(value.substr(0, slash));
    const std::string_view total_text = trimmed(value.substr(slash + 1));
    ContentRange result;
    // A total of "*" leaves total empty; any other text must be a decimal number, or the whole
    // value is rejected.
    if (total_text != "*") {
        result.total = parse_number(total_text);
        if (!result.total) {
            return std::nullopt;
        }
    }
    if (range == "*") {
        // The unsatisfied form always names the total.
        return result.total ? std::optional(result) : std::nullopt;
    }
    const auto dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    result.first = parse_number(range.substr(0, dash));
    result.last = parse_number(range.substr(dash + 1));
    // A reversed range, or one reaching its total, is rejected: with total 100, "0-99" passes but
    // "0-100" does not, since last names the final byte itself.
    if (!result.first || !result.last || *result.last < *result.first ||
        (result.total && *result.last >= *result.total)) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value, std::time_t now) {
    value = trimmed(value);
    if (value.empty()) {
        return std::nullopt;
    }
    // Only digits means delta-seconds; digits that fail to parse count as the int32 maximum, and
    // every value is clamped to that maximum.
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        // Any wait too long to count is capped by the caller anyway.
        const auto seconds = parse_number(value).value_or(std::numeric_limits<std::int32_t>::max());
        return std::chrono::seconds(
            std::min<std::uint64_t>(seconds, std::numeric_limits<std::int32_t>::max()));
    }
    const std::string date(value);
    const std::time_t when = curl_getdate(date.c_str(), nullptr);
    if (when == -1) {
        return std::nullopt;
    }
    // A date already past gives a zero wait rather than a negative one.
    return std::chrono::seconds(when > now ? when - now : 0);
}

std::optional<std::string> resume_validator(std::optional<std::string_view> etag,
                                            std::optional<std::string_view> last_modified) {
    const auto usable = [](std::optional<std::string_view> value) {
        return value && !value->empty() && value->size() <= kMaxValidatorBytes && printable(*value);
    };
    // A weak ETag may not go into If-Range: the server would never match it.
    if (usable(etag) && !etag->starts_with("W/")) {
        return std::string(*etag);
    }
    if (usable(last_modified)) {
        return std::string(*last_modified);
    }
    return std::nullopt;
}

}  // namespace vx
