#include "text/percent_escape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vx {
namespace {

struct KeptCase {
    std::string bytes;
    std::string text;
};

class KeptBytesTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptBytesTest, WritesPlainTextThatReadsBackToTheSameBytes) {
    EXPECT_EQ(kept_bytes(GetParam().bytes), GetParam().text);
    EXPECT_EQ(bytes_kept(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, KeptBytesTest,
    ::testing::Values(KeptCase{"", ""},
                      KeptCase{"http://a.test/play/1.htm?x=1&y", "http://a.test/play/1.htm?x=1&y"},
                      // "%" itself, so that an address already escaped keeps its escapes.
                      KeptCase{"/a%20b%", "/a%2520b%25"},
                      // Code page 936 bytes, UTF-8 bytes, controls and DEL.
                      KeptCase{"/\xD2\xF4.htm", "/%D2%F4.htm"},
                      KeptCase{"\xE9\x9F\xB3", "%E9%9F%B3"},
                      KeptCase{std::string("\x01\t\x7F\xFF", 4), "%01%09%7F%FF"}));

TEST(PercentDecodedTest, RefusesAnEscapeWithoutTwoHexDigits) {
    EXPECT_EQ(percent_decoded("a%4a%4A"), "aJJ");
    for (const char* bad : {"%", "%4", "a%4", "%zz", "%4g"}) {
        EXPECT_EQ(percent_decoded(bad), std::nullopt) << bad;
        // Text no escape wrote is taken as it is.
        EXPECT_EQ(bytes_kept(bad), bad);
    }
}

}  // namespace
}  // namespace vx
