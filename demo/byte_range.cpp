/*
 * Reads one Range of the forms bytes=F-L, bytes=F- or bytes=-S against a file of known size, after
 * checking the unit without regard to case and the If-Range condition. Anything it cannot read
 * gives the whole file; only a start at or past the end, or an empty request, is unsatisfiable.
 */
#include "demo/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "text/ascii_case.h"

namespace vx {
namespace {

constexpr std::string_view kUnit = "bytes=";

// Wants a non-empty run of decimal digits filling the whole text; a sign, a space, a trailing
// character or an overflow gives none.
std::optional<std::size_t> whole_number(std::string_view digits) {
    std::size_t value = 0;
    if (digits.empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

bool unit_matches(std::string_view header) {
    return starts_with_ascii_nocase(header, kUnit);
}

// A weak tag never matches: a range is only safe on the very same bytes.
bool if_range_holds(std::string_view if_range, const FileValidators& current) {
    if (if_range.empty()) {
        return true;
    }
    // A quoted value must equal the ETag exactly; an unquoted value that is not weak is taken as a
    // date and must equal Last-Modified as text.
    if (if_range.front() == '"') {
        return if_range == current.etag;
    }
    if (if_range.starts_with("W/")) {
        return false;
    }
    return if_range == current.last_modified;
}

}  // namespace

RangeChoice choose_range(const RangeRequest& request, const FileValidators& current,
                         std::size_t size) {
    const RangeChoice whole;
    std::string_view asked = request.range;
    if (asked.empty() || !unit_matches(asked) || !if_range_holds(request.if_range, current)) {
        return whole;
    }
    asked.remove_prefix(kUnit.size());
    const auto dash = asked.find('-');
    if (dash == std::string_view::npos || asked.find(',') != std::string_view::npos) {
        return whole;
    }
    const std::string_view from_text = asked.substr(0, dash);
    const std::string_view to_text = asked.substr(dash + 1);

    if (from_text.empty()) {  // "-S": the last S bytes
        const auto suffix = whole_number(to_text);
        if (!suffix) {
            return whole;
        }
        if (*suffix == 0 || size == 0) {
            return RangeChoice{RangeChoice::Kind::unsatisfiable};
        }
        // A suffix longer than the file takes all of it: -500 on 200 bytes gives first 0, length
        // 200.
        const std::size_t length = std::min(*suffix, size);
        return RangeChoice{RangeChoice::Kind::part, size - length, length};
    }
    const auto first = whole_number(from_text);
    if (!first) {
        return whole;
    }
    std::size_t last = size == 0 ? 0 : size - 1;
    if (!to_text.empty()) {
        const auto asked_last = whole_number(to_text);
        if (!asked_last || *asked_last < *first) {
            return whole;
        }
        last = std::min(last, *asked_last);
    }
    // Tested after the end is clamped: bytes=100-999 on 300 bytes gives first 100, length 200;
    // bytes=300- on 300 bytes, or any start on an empty file, is unsatisfiable.
    if (*first >= size) {
        return RangeChoice{RangeChoice::Kind::unsatisfiable};
    }
    return RangeChoice{RangeChoice::Kind::part, *first, last - *first + 1};
}

}  // namespace vx
