// The title's start while a Download all runs: its share, speed and time left.

#include "app/window/run_title.h"

#include <gtest/gtest.h>

#include <string>

#include "app/window/qt_text.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

std::string shown(const Text& text) {
    return to_qstring(text).toStdString();
}

TEST(RunTitle, ShowsShareSpeedAndTimeLeftOrThePause) {
    struct Case {
        RunFigures figures;
        std::string title;
    };
    const Case cases[] = {
        {{.due = 4}, "[0%] "},
        {{.due = 4, .ended = 1, .share = 0.375, .bytes_per_second = 1.2 * 1024 * 1024},
         "[37% · 1.2 MB/s] "},
        {{.due = 100, .ended = 10, .share = 0.1, .time_left = 90s}, "[10% · 剩余 1:30] "},
        {{.due = 4, .share = 0.999, .bytes_per_second = 10.0, .time_left = 3s},
         "[99% · 10 B/s · 剩余 0:03] "},
        {{.due = 4, .ended = 1, .share = 0.375, .bytes_per_second = 1e6, .paused = true},
         "[已暂停 37%] "},
        {{.due = 4, .ended = 4, .share = 1.0}, "[100%] "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(run_title_prefix(c.figures)), c.title);
    }
}

TEST(TimeLeftText, MinutesAndSecondsThenHours) {
    EXPECT_EQ(time_left_text(0s).str(), "0:00");
    EXPECT_EQ(time_left_text(130s).str(), "2:10");
    EXPECT_EQ(time_left_text(3600s + 130s).str(), "1:02:10");
}

}  // namespace
}  // namespace vx
