// What a run without a window writes: list's columns, JSON lines, and the
// plain lines when standard output is no terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/cli/run_output.h"

namespace vx {
namespace {

// Gives each test two temporary files standing in for standard output and standard error, each
// closed with fclose when the Captured goes away, so what RunOutput writes can be read back byte
// for byte.
struct Captured {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{std::tmpfile(), std::fclose};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err{std::tmpfile(), std::fclose};

    // Flushes first, since RunOutput's writes may still sit in the stream's buffer, then rewinds
    // and reads to the end; each call therefore returns everything written so far, not only what
    // came since the last call.
    static std::string text(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        char buffer[512];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            all.append(buffer, count);
        }
        return all;
    }
};

// One track whose name carries a tab, an escape byte, a BEL and a newline, shared by the tests
// below to show that no output form lets those bytes through raw.
const TrackLine kHostile{3, "evil\t\x1b]0;pwned\x07\nname", "/play/1.htm",
                         "http://m.example:8588/a.mp3"};

TEST(RunOutput, ListLinesKeepTheirThreeColumns) {
    Captured captured;
    // Plain mode, not quiet: a list line goes to the output file as name, link and MP3 address
    // split by real tabs, while the tab inside the name is shown as \x09, so the line keeps
    // exactly three columns.
    RunOutput output(OutputMode::plain, false, captured.out.get(), captured.err.get());
    output.list_line(kHostile);
    EXPECT_EQ(Captured::text(captured.out.get()),
              "evil\\x09\\x1B]0;pwned\\x07\\x0Aname\t/play/1.htm\thttp://m.example:8588/a.mp3\n");
    EXPECT_EQ(Captured::text(captured.err.get()), "");
}

TEST(RunOutput, JsonIsOneEscapedObjectALine) {
    Captured captured;
    RunOutput output(OutputMode::json, false, captured.out.get(), captured.err.get());
    output.failed(kHostile, "http_status", "服务器拒绝：HTTP 404");
    output.summary(RunSummary{.done = 1, .unchanged = 2, .failed = 1, .left = 0});
    EXPECT_EQ(
        Captured::text(captured.out.get()),
        "{\"event\":\"failed\",\"row\":3,\"name\":\"evil\\u0009\\u001B]0;pwned\\u0007\\u000Aname\","
        "\"link\":\"/play/1.htm\",\"mp3\":\"http://m.example:8588/a.mp3\","
        "\"kind\":\"http_status\",\"reason\":\"服务器拒绝：HTTP 404\"}\n"
        "{\"event\":\"summary\",\"done\":1,\"unchanged\":2,\"failed\":1,\"skipped\":0,"
        "\"not_new\":0,\"left\":0,\"interrupted\":false}\n");
}

// A finished run has nothing left: its failed rows are failed, not remaining.
TEST(RunOutput, TheSummaryLineSaysWhatEndedAndWhatWasPassedOver) {
    struct Case {
        RunSummary summary;
        const char* line;
    };
    const Case cases[] = {
        {{.done = 4}, "全部结束：完成 4，未变 0，失败 0"},
        {{.done = 2, .unchanged = 1, .failed = 1}, "全部结束：完成 2，未变 1，失败 1"},
        {{.done = 1, .not_new = 36}, "全部结束：完成 1，未变 0，失败 0，跳过 36（仅新曲目）"},
        {{.skipped = 3}, "全部结束：完成 0，未变 0，失败 0，跳过 3（已下载过）"},
        {{.skipped = 2, .not_new = 5},
         "全部结束：完成 0，未变 0，失败 0，跳过 7（仅新曲目 5，已下载过 2）"},
        {{.done = 1, .failed = 1, .left = 2, .interrupted = true},
         "已中断：完成 1，未变 0，失败 1，剩余 2"},
        {{.done = 1, .not_new = 4, .left = 2, .interrupted = true},
         "已中断：完成 1，未变 0，失败 0，剩余 2，跳过 4（仅新曲目）"},
    };
    // Each case is checked twice: summary_line builds the text, and in plain mode RunOutput writes
    // that same text plus a newline to the error file, not the output file.
    for (const Case& c : cases) {
        EXPECT_EQ(summary_line(c.summary), c.line);
        Captured captured;
        RunOutput output(OutputMode::plain, false, captured.out.get(), captured.err.get());
        output.summary(c.summary);
        EXPECT_EQ(Captured::text(captured.err.get()), std::string(c.line) + "\n");
    }
}

TEST(RunOutput, QuietTellsFailuresOnly) {
    Captured captured;
    // The second argument true makes the run quiet: neither success message may reach the error
    // file, the failure still does with its name escaped, and nothing reaches the output file.
    RunOutput output(OutputMode::plain, true, captured.out.get(), captured.err.get());
    output.listed("http://l.example/", 3);
    output.done(kHostile);
    output.unchanged(kHostile);
    output.progress({RunningTrack{kHostile, 10, 100, 5.0}}, RunSummary{}, true);
    output.failed(kHostile, "cut_off", "传输中断");
    output.summary(RunSummary{.failed = 1});
    const std::string err = Captured::text(captured.err.get());
    EXPECT_EQ(err.find("下载成功"), std::string::npos) << err;
    EXPECT_EQ(err.find("已是最新"), std::string::npos) << err;
    EXPECT_NE(err.find("下载失败  evil\\x09"), std::string::npos) << err;
    EXPECT_EQ(Captured::text(captured.out.get()), "");
}

TEST(RunOutput, TheTerminalBlockIsRedrawnInPlaceWithinItsWidth) {
    Captured captured;
    // Terminal mode with a width of 20 columns; the two progress calls draw the block twice, the
    // second time at 60 of 100.
    RunOutput output(OutputMode::terminal, false, captured.out.get(), captured.err.get(), 20);
    const TrackLine wide{0, "舞曲舞曲舞曲舞曲舞曲舞曲", "/l", "http://m/a.mp3"};
    output.progress({RunningTrack{wide, 50, 100, 2048.0}}, RunSummary{.left = 1}, true);
    output.progress({RunningTrack{wide, 60, 100, 2048.0}}, RunSummary{.left = 1}, true);
    const std::string out = Captured::text(captured.out.get());
    // The second drawing first goes back up over the first one's two lines.
    const std::size_t back = out.find("\r\x1b[1A\x1b[J");
    ASSERT_NE(back, std::string::npos);
    // The cursor sequence is 8 bytes (carriage return, ESC [ 1 A, ESC [ J), so the second drawing
    // starts just after it.
    const std::string second = out.substr(back + 8);
    const std::size_t line_end = second.find('\n');
    const std::string first_line = second.substr(0, line_end);
    EXPECT_NE(first_line.find("60%"), std::string::npos) << first_line;
    // 19 columns at up to three UTF-8 bytes each gives a 57-byte bound; a full-width character
    // takes two columns for three bytes, so a line within 19 columns stays under it.
    EXPECT_LE(first_line.size(), 19u * 3);
    // The name gave way to the percentage and speed, a whole character at a time.
    EXPECT_EQ(first_line.find("舞曲舞曲舞曲"), std::string::npos) << first_line;
}

}  // namespace
}  // namespace vx
