/*
 * Reads the settings file's counts and speed limit. Both go through one parser of unsigned whole
 * numbers, and each falls back to its default when the value is absent, malformed or out of range.
 */
#include "app/core/run/transfer_settings.h"

#include <charconv>

namespace vx {

namespace {

// A whole number without sign, spaces around it allowed; none otherwise.
std::optional<std::uint64_t> whole_number(std::optional<std::string_view> value) {
    if (!value) {
        return std::nullopt;
    }
    std::string_view digits = *value;
    // Only spaces are trimmed, so a tab stops from_chars short of the end and the value is
    // refused.
    while (!digits.empty() && digits.front() == ' ') {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && digits.back() == ' ') {
        digits.remove_suffix(1);
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // An empty view fails here, and so does a value above the uint64 range, which from_chars
    // reports as result_out_of_range.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

int parallel_count(std::optional<std::string_view> value) {
    const auto count = whole_number(value);
    // For example, " 3 " gives 3, while "0", "9", "-2" and "x" each give 1.
    if (!count || *count < 1 || *count > static_cast<std::uint64_t>(kMaxParallelTransfers)) {
        return 1;
    }
    return static_cast<int>(*count);
}

std::uint64_t speed_limit_kbps(std::optional<std::string_view> value) {
    const auto kbps = whole_number(value);
    // A limit of 0 passes and means no limit, and 10000001 falls back to 0 as well.
    return kbps && *kbps <= kMaxSpeedLimitKbps ? *kbps : 0;
}

}  // namespace vx
