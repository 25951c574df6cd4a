// Two lanes never fetch under one file name at once, and a lane waiting for a
// name ends when its worker is stopped, taking nothing from the lane that
// holds it.

#include "app/core/workers/names_in_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(NamesInFlight, AStopEndsTheWaitWithNothingHeldAndTheHolderKeepsTheName) {
    NamesInFlight names;
    TransferControl holder_control;
    TransferControl waiter_control;
    std::optional<NamesInFlight::Claim> holder;
    holder.emplace(names, "track.mp3", holder_control);
    ASSERT_TRUE(holder->held());

    std::atomic<bool> waiter_held{true};
    std::thread waiter([&] {
        const NamesInFlight::Claim claim(names, "track.mp3", waiter_control);
        waiter_held = claim.held();
    });
    std::this_thread::sleep_for(100ms);
    const auto stopped_at = std::chrono::steady_clock::now();
    waiter_control.stop();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);  // not a whole fetch
    EXPECT_FALSE(waiter_held);

    // The name is still the holder's: a third lane waits for it until it is
    // given back, then holds it.
    std::atomic<bool> third_held{false};
    std::thread third([&] {
        const TransferControl control;
        const NamesInFlight::Claim claim(names, "track.mp3", control);
        third_held = claim.held();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(third_held);
    holder.reset();
    third.join();
    EXPECT_TRUE(third_held);
}

}  // namespace
}  // namespace vx
