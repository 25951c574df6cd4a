#pragma once

// The one reading of a plain decimal number in the program's own files and in
// header values: ASCII digits only, the whole text, no sign, no blanks, and
// within the type. Anything else is no number.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace vx {

template <std::unsigned_integral Number>
std::optional<Number> parse_decimal(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace vx
