// UTF-8 read strictly: every form that is not one character of the standard
// (overlong, surrogate, beyond U+10FFFF, stray or cut) is U+FFFD, taken as
// the longest start that could have been one.

#include <gtest/gtest.h>

#include <string_view>

#include "text/utf8_char.h"

namespace vx {
namespace {

TEST(Utf8Char, OnlyTheStandardsFormsAreCharacters) {
    struct Case {
        std::string_view bytes;
        char32_t code;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\xC3\xA9", 0xE9, 2, true},
        {"\xE8\x88\x9E", 0x821E, 3, true},
        {"\xF0\x9F\x8E\xB5", 0x1F3B5, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\xEE\x80\x80", 0xE000, 3, true},
        // Overlong forms of '/' and of U+0800's neighbours.
        {"\xC0\xAF", 0xFFFD, 1, false},
        {"\xC1\xBF", 0xFFFD, 1, false},
        {"\xE0\x80\xAF", 0xFFFD, 1, false},
        {"\xF0\x80\x80\xAF", 0xFFFD, 1, false},
        // Surrogates, high and low.
        {"\xED\xA0\x80", 0xFFFD, 1, false},
        {"\xED\xBF\xBF", 0xFFFD, 1, false},
        // Above U+10FFFF, and the lead bytes that could only start such.
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},
        {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xFF", 0xFFFD, 1, false},
        // A stray continuation byte; sequences cut short or broken.
        {"\x80", 0xFFFD, 1, false},
        {"\xE8\x88", 0xFFFD, 2, false},
        {"\xE8\x88"
         "A",
         0xFFFD, 2, false},
        {"\xF0\x9F\x8E", 0xFFFD, 3, false},
    };
    for (const Case& c : cases) {
        const Utf8Char one = utf8_char_at(c.bytes, 0);
        EXPECT_EQ(one.code, c.code) << testing::PrintToString(c.bytes);
        EXPECT_EQ(one.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(one.valid, c.valid) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace vx
