#pragma once

// One character of UTF-8, read strictly: overlong forms, surrogates, code
// points above U+10FFFF, stray continuation bytes and cut sequences are not
// characters. Whatever writes text on for others (a converter, a JSON line, a
// terminal) reads it through this one rule.

#include <cstddef>
#include <string_view>

namespace vx {

struct Utf8Char {
    char32_t code = 0;       // U+FFFD when not `valid`
    std::size_t length = 1;  // bytes taken: the longest invalid start is taken whole
    bool valid = true;
};

// The character that starts at `text[at]`; `at` must be inside `text`.
Utf8Char utf8_char_at(std::string_view text, std::size_t at);

}  // namespace vx
