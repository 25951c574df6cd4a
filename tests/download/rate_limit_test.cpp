#include "download/rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimit::Clock;

// Transfers that take `chunk` bytes whenever the shared budget lets them,
// on a clock that moves 1 ms at a time; the average over `span`.
double simulated_rate(RateLimit& limit, Clock::time_point start, std::size_t transfers,
                      std::uint64_t chunk, Clock::duration span) {
    std::uint64_t moved = 0;
    for (auto now = start; now < start + span; now += 1ms) {
        for (std::size_t t = 0; t < transfers; ++t) {
            if (limit.wait(now) == Clock::duration::zero()) {
                limit.spend(chunk, now);
                moved += chunk;
            }
        }
    }
    return static_cast<double>(moved) / std::chrono::duration<double>(span).count();
}

TEST(RateLimit, HoldsTheAverageWhateverTheNumberOfTransfers) {
    struct Case {
        std::uint64_t limit;
        std::size_t transfers;
        std::uint64_t chunk;
    };
    const Case cases[] = {
        {kilobytes_per_second(1024), 1, 16 * 1024},
        {kilobytes_per_second(1024), 8, 16 * 1024},
        {kilobytes_per_second(1024), 32, 256 * 1024},  // chunks larger than the burst
        {kilobytes_per_second(256), 4, 1500},
        {kilobytes_per_second(5 * 1024), 8, 64 * 1024},
    };
    for (const Case& c : cases) {
        const auto start = Clock::time_point() + 1h;
        RateLimit limit(c.limit, start);
        const double rate = simulated_rate(limit, start, c.transfers, c.chunk, 30s);
        EXPECT_NEAR(rate / static_cast<double>(c.limit), 1.0, 0.02)
            << c.limit << " B/s over " << c.transfers << " transfers of " << c.chunk;
    }
}

TEST(RateLimit, ZeroMeansNoLimit) {
    const auto start = Clock::time_point() + 1h;
    RateLimit limit(0, start);
    limit.spend(1ull << 40, start);
    EXPECT_EQ(limit.wait(start), Clock::duration::zero());
}

TEST(RateLimit, ANewLimitCountsForRunningTransfersAtOnce) {
    const auto start = Clock::time_point() + 1h;
    RateLimit limit(kilobytes_per_second(1024), start);
    limit.spend(1024 * 1024, start);  // one second's worth, at once
    EXPECT_GT(limit.wait(start), 800ms);
    limit.set_limit(kilobytes_per_second(4096), start);  // the debt is paid off four times as fast
    EXPECT_LT(limit.wait(start), 300ms);
    EXPECT_GT(limit.wait(start), 200ms);
    limit.set_limit(0, start);
    EXPECT_EQ(limit.wait(start), Clock::duration::zero());
    EXPECT_EQ(limit.limit(), 0u);

    // Unlimited bytes leave no debt when a limit comes back.
    limit.spend(1ull << 30, start + 1s);
    limit.set_limit(kilobytes_per_second(512), start + 1s);
    EXPECT_EQ(limit.wait(start + 1s), Clock::duration::zero());
    const double rate = simulated_rate(limit, start + 1s, 3, 8192, 30s);
    EXPECT_NEAR(rate / (512.0 * 1024), 1.0, 0.02);
}

// A transfer holds while the budget is in debt, for as long as paying it off
// takes; without a limit nothing holds.
TEST(RateLimit, ATransferHoldsWhileTheBudgetIsInDebt) {
    RateLimit limit(1024);
    EXPECT_FALSE(budget_spent(&limit));
    EXPECT_EQ(budget_hold(&limit), 0ms);
    limit.spend(1 << 20);  // a debt of about 17 minutes
    EXPECT_TRUE(budget_spent(&limit));
    EXPECT_GT(budget_hold(&limit), 15min);

    RateLimit unlimited(0);
    unlimited.spend(1 << 20);
    for (const RateLimit* free :
         {static_cast<const RateLimit*>(nullptr), static_cast<const RateLimit*>(&unlimited)}) {
        EXPECT_FALSE(budget_spent(free));
        EXPECT_EQ(budget_hold(free), 0ms);
    }
}

// A connection's receive buffer holds about a quarter second of its share of
// the limit, shared among its file's connections and every transfer that
// spends from the limit, whatever lane it runs on.
TEST(RateLimit, ReceiveBuffersHoldAQuarterSecondOfTheirShare) {
    RateLimit limit(kilobytes_per_second(1000));
    EXPECT_EQ(receive_buffer_under(nullptr, 4), 0);
    RateLimit unlimited(0);
    EXPECT_EQ(receive_buffer_under(&unlimited, 1), 0);
    EXPECT_EQ(receive_buffer_under(&limit, 1), 256000);
    EXPECT_EQ(receive_buffer_under(&limit, 2), 128000);
    {
        const RateShare one(&limit);
        const RateShare two(&limit);
        const RateShare three(&limit);
        EXPECT_EQ(limit.sharers(), 3u);
        EXPECT_EQ(receive_buffer_under(&limit, 1), 85333);
        EXPECT_EQ(receive_buffer_under(&limit, 2), 85333);  // the lanes' count is the larger
        EXPECT_EQ(receive_buffer_under(&limit, 8), 65536);  // never below 64 KiB
    }
    EXPECT_EQ(limit.sharers(), 0u);
    const RateShare none(nullptr);  // without a limit it counts nowhere
}

}  // namespace
}  // namespace vx
