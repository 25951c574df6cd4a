// The title's start while a Download all runs: its share, speed and time left.

#include "app/window/run_title.h"

#include <gtest/gtest.h>

#include <string>

#include "app/window/qt_text.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = RunTitle::Clock;

std::string shown(const Text& text) {
    return to_qstring(text).toStdString();
}

TEST(RunTitle, CountsDueRowsAndRunningFractionsAndNeverGoesBack) {
    RunTitle title;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4}, start)), "");  // no run
    title.begin(start);
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4}, start)), "[0%] ");
    EXPECT_EQ(
        shown(title.prefix(
            RunFacts{
                .due = 4, .ended = 1, .running_share = 0.5, .bytes_per_second = 1.2 * 1024 * 1024},
            start + 1s)),
        "[37% · 1.2 MB/s] ");
    // A row that starts over (a retry) does not take the share back.
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4, .ended = 1}, start + 2s)), "[37%] ");
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4, .ended = 1, .paused = true}, start + 3s)),
              "[已暂停 37%] ");
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4, .ended = 4}, start + 4s)), "[100%] ");
    title.end();
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 4, .ended = 4}, start + 5s)), "");
}

TEST(RunTitle, TimeLeftFromTheFifthSecondAtTheLastTenSecondsPace) {
    RunTitle title;
    const Clock::time_point start = Clock::now();
    title.begin(start);
    // 1% a second for the first 10 s.
    for (int second = 0; second <= 10; ++second) {
        const Text prefix =
            title.prefix(RunFacts{.due = 100, .ended = second}, start + second * 1s);
        const bool shows_time = shown(prefix).find("剩余") != std::string::npos;
        EXPECT_EQ(shows_time, second >= 5) << second << ": " << shown(prefix);
    }
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 100, .ended = 10}, start + 10s)),
              "[10% · 剩余 1:30] ");
    // Then 5% a second: after ten more seconds only the new pace counts.
    for (int second = 11; second <= 20; ++second) {
        title.prefix(RunFacts{.due = 100, .ended = 10 + 5 * (second - 10)}, start + second * 1s);
    }
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 100, .ended = 60}, start + 20s)),
              "[60% · 剩余 0:08] ");
    // Nothing gained for ten seconds: no estimate.
    EXPECT_EQ(shown(title.prefix(RunFacts{.due = 100, .ended = 60}, start + 31s)), "[60%] ");
}

TEST(TimeLeftText, MinutesAndSecondsThenHours) {
    EXPECT_EQ(time_left_text(0s).str(), "0:00");
    EXPECT_EQ(time_left_text(130s).str(), "2:10");
    EXPECT_EQ(time_left_text(3600s + 130s).str(), "1:02:10");
}

}  // namespace
}  // namespace vx
