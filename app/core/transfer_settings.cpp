/*
 * Turns a settings value into a transfer count, falling back to one for anything that is not a
 * clean whole number in range.
 */
#include "app/core/transfer_settings.h"

#include <charconv>

namespace vx {

int parallel_count(std::optional<std::string_view> value) {
    if (!value) {
        return 1;
    }
    std::string_view digits = *value;
    while (!digits.empty() && digits.front() == ' ') {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && digits.back() == ' ') {
        digits.remove_suffix(1);
    }
    int count = 0;
    // Only the trimmed digits must parse: " 3 " gives 3, while "3x", "+3" or "9" give 1.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc() || end != digits.data() + digits.size() || count < 1 ||
        count > kMaxParallelTransfers) {
        return 1;
    }
    return count;
}

}  // namespace vx
