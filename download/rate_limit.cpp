/*
 * A mutex-guarded token bucket: the balance refills at the rate up to a burst capacity, spend
 * takes bytes out and may leave a debt, and wait turns that debt into a delay; a rate of 0 means
 * no limit.
 */
#include "download/rate_limit.h"

#include <algorithm>

namespace vx {
namespace {

// A burst of an eighth of a second's budget: enough to keep a receive buffer
// busy, small enough that a short download stays near the limit too.
constexpr double kBurstSeconds = 0.125;
constexpr double kMinBurstBytes = 16 * 1024;

double seconds(RateLimit::Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

}  // namespace

RateLimit::RateLimit(std::uint64_t bytes_per_second, Clock::time_point now)
    : rate_(bytes_per_second), balance_(0), counted_(now) {
    balance_ = capacity();
}

double RateLimit::capacity() const {
    // At 100000 bytes/s an eighth of a second is 12500 bytes, so the 16384 floor applies; at
    // 1000000 bytes/s the burst is 125000.
    return std::max(kMinBurstBytes, static_cast<double>(rate_) * kBurstSeconds);
}

double RateLimit::balance_at(Clock::time_point now) const {
    // A time before the last count adds nothing, so readings out of order never refill the
    // balance.
    if (now <= counted_) {
        return balance_;
    }
    return std::min(capacity(), balance_ + seconds(now - counted_) * static_cast<double>(rate_));
}

void RateLimit::set_limit(std::uint64_t bytes_per_second, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    // What the old limit allowed up to now stays allowed, and a debt stays
    // owed; an unlimited stretch leaves no debt behind.
    const double kept = rate_ == 0 ? 0 : balance_at(now);
    counted_ = std::max(counted_, now);
    rate_ = bytes_per_second;
    balance_ = std::min(kept, capacity());
}

std::uint64_t RateLimit::limit() const {
    const std::lock_guard lock(mutex_);
    return rate_;
}

void RateLimit::spend(std::uint64_t bytes, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (rate_ == 0) {
        return;
    }
    // The balance may go below zero; that debt is what wait turns into a delay.
    balance_ = balance_at(now) - static_cast<double>(bytes);
    counted_ = std::max(counted_, now);
}

RateLimit::Clock::duration RateLimit::wait(Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    if (rate_ == 0) {
        return Clock::duration::zero();
    }
    const double balance = balance_at(now);
    if (balance >= 0) {
        return Clock::duration::zero();
    }
    // A 50000-byte debt at 100000 bytes/s gives 0.5 s; one tick is added because the cast
    // truncates.
    const double span = -balance / static_cast<double>(rate_);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(span)) +
           Clock::duration(1);
}

bool budget_spent(const RateLimit* limit) {
    return limit != nullptr && limit->wait() > RateLimit::Clock::duration::zero();
}

std::chrono::milliseconds budget_hold(const RateLimit* limit) {
    if (limit == nullptr) {
        return std::chrono::milliseconds{0};
    }
    // Rounded up, so the hold is never shorter than the wait.
    return std::chrono::ceil<std::chrono::milliseconds>(limit->wait());
}

int receive_buffer_under(const RateLimit* limit, std::size_t connections) {
    constexpr std::uint64_t kSmallest = 64 * 1024;
    constexpr std::uint64_t kLargest = 64ull << 20;
    const std::uint64_t rate = limit != nullptr ? limit->limit() : 0;
    if (rate == 0) {
        return 0;
    }
    const std::size_t sharing = std::max<std::size_t>({connections, limit->sharers(), 1});
    // The rate is divided by the larger of connections and sharers, then by 4: 4000000 bytes/s
    // over 2 connections gives 500000, inside the 64 KiB to 64 MiB clamp.
    const std::uint64_t share = rate / sharing / 4;
    return static_cast<int>(std::clamp(share, kSmallest, kLargest));
}

}  // namespace vx
