// A running Download all's share, which never goes back, and its time left.

#include "app/core/session/run_pace.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = RunPace::Clock;

TEST(RunPace, TheShareNeverGoesBackAndPausingStopsTheEstimate) {
    const Clock::time_point start = Clock::now();
    RunPace pace(start);
    EXPECT_DOUBLE_EQ(pace.look(0.375, false, start + 1s), 0.375);
    // A row that starts over (a retry) does not take the share back.
    EXPECT_DOUBLE_EQ(pace.look(0.25, false, start + 2s), 0.375);
    EXPECT_DOUBLE_EQ(pace.look(1.5, false, start + 3s), 1.0);
    EXPECT_DOUBLE_EQ(pace.look(0.5, true, start + 9s), 1.0);
    EXPECT_EQ(pace.time_left(start + 9s), std::nullopt);
}

TEST(RunPace, TimeLeftFromTheFifthSecondAtTheLastTenSecondsPace) {
    const Clock::time_point start = Clock::now();
    RunPace pace(start);
    // 1% a second for the first 10 s.
    for (int second = 0; second <= 10; ++second) {
        pace.look(second / 100.0, false, start + second * 1s);
        EXPECT_EQ(pace.time_left(start + second * 1s).has_value(), second >= 5) << second;
    }
    EXPECT_EQ(pace.time_left(start + 10s), 90s);
    // Then 5% a second: after ten more seconds only the new pace counts.
    for (int second = 11; second <= 20; ++second) {
        pace.look((10 + 5 * (second - 10)) / 100.0, false, start + second * 1s);
    }
    EXPECT_EQ(pace.time_left(start + 20s), 8s);
    // Nothing gained for ten seconds: no estimate.
    pace.look(0.6, false, start + 31s);
    EXPECT_EQ(pace.time_left(start + 31s), std::nullopt);
}

}  // namespace
}  // namespace vx
