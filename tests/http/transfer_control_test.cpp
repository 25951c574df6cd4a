// The wait between retries: only unpaused time counts, and Stop ends it.

#include "http/transfer_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TransferControlWait, RunsItsSpanUnlessStopped) {
    const TransferControl control;
    const auto start = Clock::now();
    EXPECT_TRUE(control.wait_running_for(100ms));
    EXPECT_GE(Clock::now() - start, 100ms);

    TransferControl stopped;
    stopped.stop();
    EXPECT_FALSE(stopped.wait_running_for(10s));
}

TEST(TransferControlWait, PauseHoldsTheCountAndStopEndsIt) {
    TransferControl control;
    const auto start = Clock::now();
    auto wait = std::async(std::launch::async, [&] { return control.wait_running_for(300ms); });
    std::this_thread::sleep_for(100ms);
    control.pause();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(wait.wait_for(0ms), std::future_status::timeout);  // held, not run out
    control.resume();
    EXPECT_TRUE(wait.get());
    EXPECT_GE(Clock::now() - start, 700ms);

    auto stopped = std::async(std::launch::async, [&] { return control.wait_running_for(30s); });
    control.pause();
    std::this_thread::sleep_for(50ms);
    const auto stopped_at = Clock::now();
    control.stop();
    EXPECT_FALSE(stopped.get());
    EXPECT_LT(Clock::now() - stopped_at, 200ms);
}

// A row that shows its worker's pause learns of it from here: the state at
// once, then only the changes (a second pause within the first is none), and
// nothing after the watch ends.
TEST(TransferControlWatch, TellsThePauseNowAndEachChangeUntilUnwatched) {
    TransferControl control;
    control.pause();
    std::vector<bool> told;
    {
        PauseWatch watch(control, [&told](bool paused) { told.push_back(paused); });
        control.pause();
        control.resume();
        control.resume();
        control.resume();  // not paused: no change
        control.pause();
        watch.release();
        control.resume();
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));

    // A stopped control is not paused, and Stop itself is not told.
    std::vector<bool> after_stop;
    control.stop();
    PauseWatch watch(control, [&after_stop](bool paused) { after_stop.push_back(paused); });
    control.pause();
    control.resume();
    EXPECT_EQ(after_stop, std::vector<bool>{false});
}

}  // namespace
}  // namespace vx
