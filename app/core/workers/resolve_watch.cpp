/*
 * Keeps, under one mutex, which rows the latest resolve run has visited and whether it still runs,
 * so that will_reach can tell a waiter if a row is still worth waiting for. begin starts afresh
 * for a new generation, and visited and ended drop calls of any other generation. Each change
 * bumps a counter and wakes every waiter of wait_for_change.
 */
#include "app/core/workers/resolve_watch.h"

#include <cstddef>

namespace vx {

void ResolveWatch::begin(std::uint64_t generation) {
    {
        const std::lock_guard lock(mutex_);
        // A repeated begin keeps the visits already recorded.
        if (generation == generation_) {
            return;  // begun already, when the run was started
        }
        generation_ = generation;
        running_ = true;
        visited_.clear();
        ++changes_;
    }
    changed_.notify_all();
}

void ResolveWatch::visited(std::uint64_t generation, int row) {
    {
        const std::lock_guard lock(mutex_);
        if (generation != generation_ || row < 0) {
            return;
        }
        const auto index = static_cast<std::size_t>(row);
        // Grows on demand: if row 5 is visited first, the vector gets six entries and the first
        // five stay false.
        if (visited_.size() <= index) {
            visited_.resize(index + 1, false);
        }
        visited_[index] = true;
        ++changes_;
    }
    changed_.notify_all();
}

void ResolveWatch::ended(std::uint64_t generation) {
    {
        const std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return;
        }
        running_ = false;
        ++changes_;
    }
    changed_.notify_all();
}

bool ResolveWatch::will_reach(std::uint64_t generation, int row) const {
    const std::lock_guard lock(mutex_);
    if (!running_ || generation != generation_ || row < 0) {
        return false;
    }
    const auto index = static_cast<std::size_t>(row);
    // A row past the recorded range has not been visited yet.
    return index >= visited_.size() || !visited_[index];
}

void ResolveWatch::wait_for_change(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Comparing a counter only ends the wait for a change made after this call; a spurious wakeup
    // checks again.
    const std::uint64_t seen = changes_;
    changed_.wait_for(lock, limit, [&] { return changes_ != seen; });
}

}  // namespace vx
