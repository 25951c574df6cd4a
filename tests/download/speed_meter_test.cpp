#include "download/speed_meter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = SpeedMeter::Clock;

TEST(SpeedMeter, AveragesTheLastFewSeconds) {
    const auto start = Clock::time_point() + 1h;
    SpeedMeter meter;
    EXPECT_FALSE(meter.bytes_per_second(start));

    // 100 KB every 100 ms: 1 MB/s, whether read early or late.
    for (int step = 0; step <= 100; ++step) {
        meter.add(100'000, start + step * 100ms);
        if (step == 15 || step == 100) {
            EXPECT_NEAR(*meter.bytes_per_second(start + step * 100ms + 50ms), 1e6, 0.1e6) << step;
        }
    }
    // Then the speed halves: after a whole window, only the new pace shows.
    for (int step = 101; step <= 200; ++step) {
        meter.add(50'000, start + step * 100ms);
    }
    EXPECT_NEAR(*meter.bytes_per_second(start + 20'050ms), 0.5e6, 0.05e6);
    // Nothing for longer than the window: the speed is zero, not the last one.
    EXPECT_EQ(*meter.bytes_per_second(start + 30s), 0.0);
}

TEST(SpeedMeter, AFirstBurstDoesNotShowAsAHugeSpeed) {
    const auto start = Clock::time_point() + 1h;
    SpeedMeter meter;
    meter.add(256 * 1024, start);
    EXPECT_LE(*meter.bytes_per_second(start + 1ms), 256.0 * 1024);
}

}  // namespace
}  // namespace vx
