#include "download/hidden_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vx {
namespace {

constexpr std::string_view kSuffixes[] = {".part", ".control"};

// Whether `text` is whole UTF-8: no sequence cut at either end.
bool whole_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead & 0xC0) == 0x80 || i + length > text.size()) {
            return false;
        }
        i += length;
    }
    return true;
}

TEST(CutAtCharacter, EndsWhereACharacterEnds) {
    const std::string_view three = "\xE5\x86\xB2\xE7\xAA\x81";  // 冲突
    const std::string_view four = "a\xF0\x9F\x8E\xB5";          // a + a 4-byte character
    EXPECT_EQ(cut_at_character("abcdef", 4), "abcd");
    EXPECT_EQ(cut_at_character("abc", 10), "abc");
    EXPECT_EQ(cut_at_character(three, 5), three.substr(0, 3));
    EXPECT_EQ(cut_at_character(three, 3), three.substr(0, 3));
    EXPECT_EQ(cut_at_character(three, 2), "");
    EXPECT_EQ(cut_at_character(four, 4), "a");
    EXPECT_EQ(cut_at_character(four, 5), four);
}

TEST(HiddenName, ShortNamesKeepTheirPlainForm) {
    EXPECT_EQ(hidden_name("track.mp3", ".part"), ".track.mp3.part");
    // Exactly as long as a name may be: still plain, so earlier part files are found.
    const std::string fits(kMaxNameBytes - 1 - 5, 'x');
    EXPECT_EQ(hidden_name(fits, ".part"), "." + fits + ".part");
}

TEST(HiddenName, LongNamesWithACommonStartGetHiddenFilesOfTheirOwn) {
    // 243 bytes in common (81 three-byte characters), then a difference.
    std::string common;
    for (int i = 0; i < 81; ++i) {
        common += "\xE6\x9B\xB2";  // 曲
    }
    ASSERT_EQ(common.size(), 243u);
    const std::string first = common + "\xE4\xB8\x80.mp3";   // ...一.mp3
    const std::string second = common + "\xE4\xBA\x8C.mp3";  // ...二.mp3
    for (const std::string_view suffix : kSuffixes) {
        SCOPED_TRACE(std::string(suffix));
        const std::string a = hidden_name(first, suffix);
        const std::string b = hidden_name(second, suffix);
        EXPECT_NE(a, b);
        for (const std::string& name : {a, b}) {
            EXPECT_LE(name.size(), kMaxNameBytes);
            EXPECT_TRUE(name.starts_with("."));
            EXPECT_TRUE(name.ends_with(suffix));
            EXPECT_TRUE(whole_utf8(name));
        }
        // The same on every call, so that a later run finds them again.
        EXPECT_EQ(a, hidden_name(first, suffix));
    }
}

TEST(NameHash, IsFixedAndTellsNamesApart) {
    EXPECT_EQ(name_hash(""), "cbf29ce484222325");  // the FNV-1a offset basis
    EXPECT_EQ(name_hash("a"), "af63dc4c8601ec8c");
    EXPECT_NE(name_hash("ab"), name_hash("ba"));
}

}  // namespace
}  // namespace vx
