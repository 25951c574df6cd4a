#pragma once

// A transfer's speed as a row shows it: the bytes of the last few seconds
// over the time they took, so that one slow or fast moment does not make the
// figure jump. Not shared between threads: the transfer that counts reads it.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace vx {

class SpeedMeter {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kSlot = std::chrono::milliseconds(250);
    static constexpr std::size_t kSlots = 16;  // a window of 4 s

    void add(std::uint64_t bytes, Clock::time_point now);

    // Bytes per second over the window that ends at `now`; none before the
    // first byte.
    std::optional<double> bytes_per_second(Clock::time_point now) const;

  private:
    struct Slot {
        std::int64_t index = -1;  // which 250 ms since the first byte it counts
        std::uint64_t bytes = 0;
    };

    std::int64_t slot_index(Clock::time_point now) const;

    std::optional<Clock::time_point> first_;
    std::array<Slot, kSlots> slots_{};
};

}  // namespace vx
