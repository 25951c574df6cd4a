// The usage text's layout: lines break between words only, within the width,
// and a table's texts line up by display width.

#include "app/cli/help_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/terminal_text.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;

TEST(HelpLayoutTest, WrapsBetweenWordsOnly) {
    const struct {
        const char* text;
        int width;
        Lines lines;
    } cases[] = {
        {"short", 20, {"short"}},
        {"", 20, {""}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 8, {"one two", "three"}},
        {"one  two", 4, {"one", "two"}},
        {"a\nb c", 10, {"a", "b c"}},
        // Chinese: after a mark that ends a phrase, or before one that opens one.
        {"读取列表页，解析曲目", 12, {"读取列表页，", "解析曲目"}},
        {"读取列表页，解析曲目", 11, {"读取列表", "页，", "解析曲目"}},
        {"下载曲目（任何文件夹）", 14, {"下载曲目", "（任何文件夹）"}},
        {"用 --new-only 之后", 14, {"用 --new-only", "之后"}},
        // Never a break before a mark that ends a phrase.
        {"abc，def", 4, {"ab", "c，", "def"}},
        {"一二三，四", 7, {"一二", "三，四"}},
        {"改为（只改曲目）。", 16, {"改为", "（只改曲目）。"}},
        // A run with no place to break is cut where it must be.
        {"一二三四五六", 7, {"一二三", "四五六"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"http://media.D:8588/ x", 10, {"http://med", "ia.D:8588/", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text << " / " << c.width;
    }
}

TEST(HelpLayoutTest, TableTextsStartInOneColumnByDisplayWidth) {
    const HelpRow rows[] = {
        {"--folder <文件夹>", "下载到此文件夹。"},
        {"-h, --help", "显示此帮助并退出，然后结束。"},
        {"--a-very-long-option-name <VALUE>", "apart"},
    };
    const std::string table = help_table(rows, 40, 2, 20);
    EXPECT_EQ(table,
              "  --folder <文件夹>  下载到此文件夹。\n"
              "  -h, --help         显示此帮助并退出，\n"
              "                     然后结束。\n"
              "  --a-very-long-option-name <VALUE>\n"
              "                     apart\n");
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find('\n', start);
        EXPECT_LE(display_width(table.substr(start, end - start)), 40);
        start = end + 1;
    }
}

}  // namespace
}  // namespace vx
