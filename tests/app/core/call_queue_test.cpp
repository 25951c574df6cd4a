/*
 * These tests check that CallQueue runs calls made on other threads on the thread that drains it,
 * one call at a time, and that a call returns only once its function has run there. The wake
 * callback given to the constructor is expected to fire while calls wait. Closing the queue makes
 * waiting and later calls return false, and their functions never run, even if the queue is
 * drained afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/core/call_queue.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(CallQueueTest, RunsCallsOnTheOwnerThreadOneAtATime) {
    std::atomic<int> wakes{0};
    // Only wakes > 0 is checked; the exact count is not fixed.
    CallQueue queue([&] { ++wakes; });
    const auto owner = std::this_thread::get_id();

    int counter = 0;  // touched on the owner thread only
    auto caller = [&] {
        for (int i = 0; i < 200; ++i) {
            bool on_owner = false;
            EXPECT_TRUE(queue.call([&] {
                on_owner = std::this_thread::get_id() == owner;
                ++counter;
            }));
            // The call returned, so its function has already run, and it ran on the owner thread.
            EXPECT_TRUE(on_owner);
        }
    };
    auto first = std::async(std::launch::async, caller);
    auto second = std::async(std::launch::async, caller);
    // The test thread is the only one draining, so it keeps doing so until both callers are done.
    while (first.wait_for(0ms) != std::future_status::ready ||
           second.wait_for(0ms) != std::future_status::ready) {
        queue.drain(2ms, 100us);
    }
    // Two callers with 200 calls each give 400; any lost or repeated call would change the count.
    EXPECT_EQ(counter, 400);
    EXPECT_GT(wakes.load(), 0);

    // On the owner thread a call runs at once.
    EXPECT_TRUE(queue.call([&] { ++counter; }));
    EXPECT_EQ(counter, 401);
}

TEST(CallQueueTest, ClosingReleasesWaitingCallersWithoutRunningThem) {
    CallQueue queue([] {});
    std::atomic<bool> ran{false};
    auto waiting = std::async(std::launch::async, [&] { return queue.call([&] { ran = true; }); });
    // No one drains, so the call is still blocked after 50 ms.
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    queue.close();
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(ran.load());

    auto late = std::async(std::launch::async, [&] { return queue.call([&] { ran = true; }); });
    // After close, a new call returns false without waiting.
    EXPECT_FALSE(late.get());
    queue.drain(1ms, 0us);
    // Draining after close still runs nothing that was refused.
    EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace vx
