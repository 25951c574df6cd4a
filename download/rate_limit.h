#pragma once

// The program's one speed limit: a token bucket that every transfer spends
// from, whatever lane or connection it runs on. Bytes are spent as they
// arrive and may run the budget into debt; a transfer in debt holds still
// until the debt is paid off, so the average stays at the limit however many
// transfers share it. A new limit counts at once, for running transfers too.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vx {

// The settings give the limit in KB per second, where 1 KB is 1024 bytes.
constexpr std::uint64_t kilobytes_per_second(std::uint64_t kb) noexcept {
    return kb * 1024;
}

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;

    // 0: no limit.
    explicit RateLimit(std::uint64_t bytes_per_second = 0, Clock::time_point now = Clock::now());

    void set_limit(std::uint64_t bytes_per_second, Clock::time_point now = Clock::now());
    std::uint64_t limit() const;

    // Records bytes that arrived.
    void spend(std::uint64_t bytes, Clock::time_point now = Clock::now());

    // How long a transfer should hold before it takes more; zero when it may go on.
    Clock::duration wait(Clock::time_point now = Clock::now()) const;

    // The transfers that spend from the limit now, whatever lane they run on.
    std::size_t sharers() const noexcept { return sharers_.load(); }

  private:
    double balance_at(Clock::time_point now) const;  // under mutex_
    double capacity() const;                         // under mutex_

    friend class RateShare;

    mutable std::mutex mutex_;
    std::atomic<std::size_t> sharers_{0};
    std::uint64_t rate_;
    double balance_;  // bytes that may still come at once; below zero, a debt
    Clock::time_point counted_;
};

// Whether a transfer should hold before it takes the bytes that just came:
// its body callback then answers CURL_WRITEFUNC_PAUSE, and the transfer loop,
// which holds while the budget is spent, lets it go on afterwards. Holding
// each transfer as it reads, not only between the loop's steps, keeps a step
// from taking every connection's buffer at once. `limit` may be null.
bool budget_spent(const RateLimit* limit);

// How long a transfer loop should hold its transfers: until the budget allows
// more; zero without a limit.
std::chrono::milliseconds budget_hold(const RateLimit* limit);

// Counts one transfer among the limit's sharers while it lives; nothing
// without a limit.
class RateShare {
  public:
    explicit RateShare(RateLimit* limit) : limit_(limit) {
        if (limit_ != nullptr) {
            ++limit_->sharers_;
        }
    }
    ~RateShare() {
        if (limit_ != nullptr) {
            --limit_->sharers_;
        }
    }
    RateShare(const RateShare&) = delete;
    RateShare& operator=(const RateShare&) = delete;

  private:
    RateLimit* limit_;
};

// The kernel receive buffer for a connection under `limit`, one of at least
// `connections` (its file's) and of every transfer sharing the limit: about a
// quarter second of its share, at least 64 KiB; 0 (the kernel's own) when
// there is no limit.
int receive_buffer_under(const RateLimit* limit, std::size_t connections);

}  // namespace vx
