#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/core/list/track_file_name.h"
#include "app/core/list/track_name.h"
#include "text/codepage.h"

namespace vx {
namespace {

// The file name of a row whose list page gave `page_name`.
std::optional<std::string> file_for(std::string_view page_name) {
    return track_file_name(track_name_from_page(page_name));
}

struct NameCase {
    std::string name;  // code page 936, as the list page gives it
    std::optional<std::string> file;
};

class TrackFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TrackFileNameTest, MakesTheNameSafe) {
    EXPECT_EQ(file_for(GetParam().name), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TrackFileNameTest,
    ::testing::Values(
        NameCase{"DJ - Song Vol.3", "DJ - Song Vol.3.mp3"},
        NameCase{"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.mp3"},
        NameCase{"../../etc/passwd", "_.._etc_passwd.mp3"},
        NameCase{"tab\there\x7F", "tab_here_.mp3"},
        // Leading and trailing spaces, full-width spaces and dots go; inner ones stay.
        NameCase{" \xA1\xA1. a b .\xA1\xA1 ", "a b.mp3"},
        // 音乐 in UTF-8.
        NameCase{"\xD2\xF4\xC0\xD6", "\xE9\x9F\xB3\xE4\xB9\x90.mp3"},
        // Second bytes that equal "\" and "|" belong to their characters:
        // 乗 (81 5C) and 亅 (81 7C) in UTF-8.
        NameCase{"\x81\x5C\x81\x7C", "\xE4\xB9\x97\xE4\xBA\x85.mp3"},
        // A full-width space's bytes inside other characters are not a space:
        // 啊 (B0 A1) then 　 at the end.
        NameCase{"\xB0\xA1\xA1\xA1", "\xE5\x95\x8A.mp3"}, NameCase{"", std::nullopt},
        NameCase{".", std::nullopt}, NameCase{"..", std::nullopt},
        NameCase{" . \xA1\xA1 .. ", std::nullopt}));

TEST(TrackFileNameLengthTest, ShortensAtACharacterBoundaryKeepingTheExtension) {
    // 音 takes two bytes in code page 936 and three in UTF-8.
    std::string wide;
    for (int i = 0; i < 200; ++i) {
        wide += "\xD2\xF4";
    }
    const std::string ascii(400, 'a');
    for (const std::string& name : {wide, ascii, "x" + wide}) {
        const auto file = file_for(name);
        ASSERT_TRUE(file.has_value());
        EXPECT_LE(file->size(), kMaxNameBytes);
        EXPECT_GT(file->size(), kMaxNameBytes - 3);
        EXPECT_TRUE(file->ends_with(".mp3"));
        const std::string stem = file->substr(0, file->size() - 4);
        // Whole characters only: the stem goes back to code page 936 as a
        // prefix of the name.
        EXPECT_TRUE(name.starts_with(utf8_to_cp936(stem))) << *file;
    }
}

TEST(TrackFileNameLengthTest, NoTrailingDotOrSpaceAfterShortening) {
    const std::string name = std::string(250, 'a') + " . tail";
    EXPECT_EQ(file_for(name), std::string(250, 'a') + ".mp3");
}

TEST(TrackFileNameTest, MalformedBytesNeverNameAnotherDirectory) {
    // Lead bytes followed by bytes no second byte may be: whatever the
    // conversion makes of them, the result stays one plain file name.
    for (const std::string name : {"a\x81/b", "\xFE/\xFE/", "\x80\x0A\x81", "x\xFF"}) {
        const auto file = file_for(name);
        ASSERT_TRUE(file.has_value()) << name;
        EXPECT_EQ(file->find('/'), std::string::npos) << *file;
        for (const char byte : *file) {
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << *file;
        }
    }
}

TEST(TrackFileNameTest, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    // A name read back from elsewhere is not trusted to be UTF-8: the file
    // name still is.
    EXPECT_EQ(track_file_name("a\xFF\xC3:b"), "a\xEF\xBF\xBD\xEF\xBF\xBD_b.mp3");
}

bool unsafe_in_a_file_name(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F ||
           std::string_view("\\/:*?\"<>|").find(static_cast<char>(byte)) != std::string_view::npos;
}

TEST(TrackFileNameTest, NoUnsafeByteComesOutOfTheConversion) {
    // A lead byte followed by a byte that may not, or may, follow it: an
    // invalid pair decodes to a replacement character and the second byte
    // read alone, which must not bring ":" or "|" into the name. 81 5C and
    // 81 7C are valid characters whose UTF-8 holds no ASCII byte at all.
    const std::string_view second_bytes = "\x3A\x7C\x2A\x3F\x22\x3C\x3E\x5C\x2F\x7F\x09";
    for (const char second : second_bytes) {
        const std::string name = std::string("a\x81") + second + "b";
        const auto file = file_for(name);
        ASSERT_TRUE(file.has_value()) << std::hex << int(second);
        EXPECT_TRUE(file->starts_with("a")) << *file;
        EXPECT_TRUE(file->ends_with("b.mp3")) << *file;
        for (const char byte : *file) {
            EXPECT_FALSE(unsafe_in_a_file_name(static_cast<unsigned char>(byte)))
                << "81 " << std::hex << int(second) << " gave " << *file;
        }
    }
    // The replacement character, then the second byte made safe.
    EXPECT_EQ(file_for("a\x81\x3A"), std::string("a\xEF\xBF\xBD_.mp3"));
}

}  // namespace
}  // namespace vx
