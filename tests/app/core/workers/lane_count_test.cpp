// The lanes of one run against a step that only counts: how many rows are in
// flight follows the wanted count while the run goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app/core/workers/paced_track_list.h"
#include "app/core/workers/transfer_lanes.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Rows that take a little while each, and what the run did with them.
class CountingRows {
  public:
    explicit CountingRows(int count) : runs_(static_cast<std::size_t>(count)) {}

    void step(int row) {
        const int now = ++in_flight_;
        int peak = peak_.load();
        while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
        }
        if (!quick_) {
            std::this_thread::sleep_for(15ms);
        }
        ++runs_[static_cast<std::size_t>(row)];
        --in_flight_;
    }

    int in_flight() const { return in_flight_; }
    // The most in flight at once since the last call.
    int take_peak() { return peak_.exchange(in_flight_); }
    void finish_quickly() { quick_ = true; }
    bool each_ran_once() const {
        return std::all_of(runs_.begin(), runs_.end(), [](const auto& runs) { return runs == 1; });
    }

  private:
    std::vector<std::atomic<int>> runs_;
    std::atomic<int> in_flight_{0};
    std::atomic<int> peak_{0};
    std::atomic<bool> quick_{false};
};

TEST(LaneCount, AChangeWhileTheRunGoesOnAddsLanesOrEndsThemAfterTheirRow) {
    constexpr int kRows = 2000;
    CountingRows rows(kRows);
    std::atomic<int> wanted{1};
    TransferControl control;
    bool ended_stopped = true;
    std::thread run([&] {
        ended_stopped = !run_in_lanes([&] { return wanted.load(); }, kRows, control,
                                      [&](int row) {
                                          rows.step(row);
                                          return true;
                                      });
    });

    ASSERT_TRUE(wait_until([&] { return rows.in_flight() == 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rows.take_peak(), 1);

    wanted = 4;
    EXPECT_TRUE(wait_until([&] { return rows.take_peak() == 4; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rows.take_peak(), 4);

    // Fewer: the lanes over the count end once their row is done.
    wanted = 2;
    ASSERT_TRUE(wait_until([&] { return rows.in_flight() <= 2; }));
    std::this_thread::sleep_for(50ms);  // rows still under way when the count fell
    rows.take_peak();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(rows.take_peak(), 2);

    // A count out of range is brought into it.
    wanted = 40;
    EXPECT_TRUE(wait_until([&] { return rows.take_peak() == 8; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rows.take_peak(), 8);

    rows.finish_quickly();
    run.join();
    EXPECT_FALSE(ended_stopped);
    EXPECT_TRUE(rows.each_ran_once());
}

TEST(LaneCount, PauseHoldsLanesAddedWhilePausedAndStopEndsThemAll) {
    constexpr int kRows = 2000;
    std::atomic<int> wanted{1};
    std::atomic<int> started{0};
    TransferControl control;
    std::atomic<bool> ended_stopped{false};
    std::thread run([&] {
        ended_stopped = !run_in_lanes([&] { return wanted.load(); }, kRows, control,
                                      [&](int) {
                                          if (!pace(control)) {  // as every step of a worker does
                                              return false;
                                          }
                                          ++started;
                                          std::this_thread::sleep_for(5ms);
                                          return true;
                                      });
    });
    ASSERT_TRUE(wait_until([&] { return started > 0; }));
    control.pause();
    std::this_thread::sleep_for(50ms);
    const int held_at = started;
    wanted = 5;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(started, held_at);

    const auto stopped_at = std::chrono::steady_clock::now();
    control.stop();
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 500ms);
    EXPECT_TRUE(ended_stopped);
    EXPECT_EQ(started, held_at);
}

}  // namespace
}  // namespace vx
