#pragma once

// Trimming the white space a protocol allows around a value: header values
// and their parts. (The text operations' trim is another rule: the ASCII and
// the full-width space.)

#include <string_view>

namespace vx {

inline std::string_view trim_blanks(std::string_view text, std::string_view blanks = " \t") {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace vx
