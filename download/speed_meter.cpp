#include "download/speed_meter.h"

#include <algorithm>

namespace vx {
namespace {

// The first moments of a transfer hold too few bytes for a fair figure; they
// count as at least this long.
constexpr std::chrono::milliseconds kShortestSpan{1000};

}  // namespace

std::int64_t SpeedMeter::slot_index(Clock::time_point now) const {
    return now <= *first_ ? 0 : static_cast<std::int64_t>((now - *first_) / kSlot);
}

void SpeedMeter::add(std::uint64_t bytes, Clock::time_point now) {
    if (!first_) {
        first_ = now;
    }
    const std::int64_t index = slot_index(now);
    Slot& slot = slots_[static_cast<std::size_t>(index) % kSlots];
    if (slot.index != index) {
        slot = {index, 0};
    }
    slot.bytes += bytes;
}

std::optional<double> SpeedMeter::bytes_per_second(Clock::time_point now) const {
    if (!first_) {
        return std::nullopt;
    }
    const std::int64_t current = slot_index(now);
    const std::int64_t oldest = current - static_cast<std::int64_t>(kSlots) + 1;
    std::uint64_t bytes = 0;
    for (const Slot& slot : slots_) {
        if (slot.index >= oldest && slot.index <= current) {
            bytes += slot.bytes;
        }
    }
    // The window covers the slots before the current one whole, and the
    // current one up to now; early on, only the time since the first byte.
    const Clock::duration since_first = now > *first_ ? now - *first_ : Clock::duration::zero();
    const Clock::duration window = (kSlots - 1) * kSlot + (since_first % kSlot);
    const Clock::duration span =
        std::max<Clock::duration>(std::min(window, since_first), kShortestSpan);
    return static_cast<double>(bytes) / std::chrono::duration<double>(span).count();
}

}  // namespace vx
