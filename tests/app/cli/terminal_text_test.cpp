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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_safe(c.text), c.shown) << c.text;
    }
}

TEST(TerminalText, JsonEscapesWhatItMust) {
    EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_string("t\tn\n\x1b"), "\"t\\u0009n\\u000A\\u001B\"");
    EXPECT_EQ(json_string("舞曲"), "\"舞曲\"");
    EXPECT_EQ(json_string("\xff"), "\"\\uFFFD\"");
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
