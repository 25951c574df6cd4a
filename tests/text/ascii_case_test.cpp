#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string_view>

namespace vx {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-Range", "content-range", true},
        {"HOST.example", "host.EXAMPLE", true},
        {"", "", true},
        {"a", "ab", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
        {"@", "`", false},
        // Code page 936 bytes stay as they are: "\xC1\xA1" and "\xE1\xA1" are two
        // characters, whatever a Latin-1 locale would say.
        {"\xC1\xA1", "\xE1\xA1", false},
        {"\xD6\xD0"
         "Abc",
         "\xD6\xD0"
         "aBC",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equal_ascii_nocase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_EQ(ascii_lowered("GB2312 \xC1\xA1Z"), "gb2312 \xC1\xA1z");
    EXPECT_EQ(ascii_upper('q'), 'Q');
    EXPECT_EQ(ascii_upper('\xE1'), '\xE1');
}

TEST(AsciiCase, PrefixAndTheLocaleDoNotMatter) {
    // The window's start-up takes the user's locale; folding must not follow it.
    const char* const before = std::setlocale(LC_ALL, nullptr);
    const std::string kept = before != nullptr ? before : "C";
    std::setlocale(LC_ALL, "");
    EXPECT_TRUE(starts_with_ascii_nocase("HTTPS://x", "https://"));
    EXPECT_FALSE(starts_with_ascii_nocase("http", "https://"));
    EXPECT_FALSE(starts_with_ascii_nocase("\xC8TTP", "\xE8ttp"));
    std::setlocale(LC_ALL, kept.c_str());
}

}  // namespace
}  // namespace vx
