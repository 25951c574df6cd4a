// Site text on its way to a terminal or a script: nothing in a name can
// steer the terminal or break a column, and widths count as terminals draw.

#include <gtest/gtest.h>

#include "app/cli/terminal_text.h"

namespace vx {
namespace {

TEST(TerminalText, ControlCharactersPrintAsHex) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain 舞曲", "plain 舞曲"},
        {"red\x1b[31mtext", "red\\x1B[31mtext"},  // an escape sequence
        {"a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},    // never a new column or line
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\x9B2J"},           // the one-character C1 introducer
        {"bad\xff", "bad\\xFF"},  // not UTF-8
        {"\xc0\xaf"
         "etc",
         "\\xC0\\xAFetc"},                    // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        // Marks that would make a line read other than its bytes, or break it.
        {"a\xe2\x80\xae"
         "evil",
         "a\\u{202E}evil"},
        {"\xe2\x80\xaa\xe2\x80\xac", "\\u{202A}\\u{202C}"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},
        {"l\xe2\x80\xa8p\xe2\x80\xa9", "l\\u{2028}p\\u{2029}"},
        {"\xe2\x80\x8f", "\xe2\x80\x8f"},  // a plain direction mark reorders nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_safe(c.text), c.shown) << c.text;
    }
}

TEST(TerminalText, JsonEscapesWhatItMust) {
    EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_string("t\tn\n\x1b"), "\"t\\u0009n\\u000A\\u001B\"");
    EXPECT_EQ(json_string("舞曲"), "\"舞曲\"");
}

TEST(TerminalText, JsonIsAlwaysValidUtf8) {
    struct Case {
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {"\xff", "\"\\uFFFD\""},
        {"\xc0\xaf", "\"\\uFFFD\\uFFFD\""},             // overlong
        {"\xe0\x80\xaf", "\"\\uFFFD\\uFFFD\\uFFFD\""},  // overlong, three bytes
        {"a\xed\xb0\x80"
         "b",
         "\"a\\uFFFD\\uFFFD\\uFFFDb\""},                           // a low surrogate
        {"\xf4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},  // above U+10FFFF
        {"\xe8\x88", "\"\\uFFFD\""},                               // cut at the end
        {"\xf0\x9f\x8e\xb5", "\"\xf0\x9f\x8e\xb5\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
    }
}

TEST(TerminalText, ChineseTakesTwoColumnsAndIsNeverCut) {
    EXPECT_EQ(display_width("abc"), 3);
    EXPECT_EQ(display_width("舞曲a"), 5);
    EXPECT_EQ(display_width("ＡＢ"), 4);  // full-width forms
    EXPECT_EQ(cut_to_width("舞曲舞曲", 5), "舞曲");
    EXPECT_EQ(cut_to_width("a舞曲", 2), "a");
    EXPECT_EQ(cut_to_width("abc", 10), "abc");
    EXPECT_EQ(cut_to_width("abc", 0), "");
}

}  // namespace
}  // namespace vx
