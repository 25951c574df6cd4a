#pragma once

// How far the latest resolve run has got, as a Download all started during
// it sees it: a row without an address is worth waiting for only while a
// resolve run of its list will still visit it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vx {

class ResolveWatch {
  public:
    // A resolve run of the list of `generation` begins; an older one's
    // visits no longer count. Once per list: said again, it changes nothing.
    void begin(std::uint64_t generation);
    // It has visited `row`: the row has its address, or why it has none.
    void visited(std::uint64_t generation, int row);
    // It visits nothing more, whether it finished or was stopped.
    void ended(std::uint64_t generation);

    // A resolve run of `generation` runs and has not visited `row` yet.
    bool will_reach(std::uint64_t generation, int row) const;
    // Waits for the next visit or end, at most `limit`.
    void wait_for_change(std::chrono::milliseconds limit) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool running_ = false;
    std::uint64_t changes_ = 0;
    std::vector<bool> visited_;
};

// Ends the watch's run when the resolve run leaves, however it leaves.
class ResolveWatchEnd {
  public:
    ResolveWatchEnd(ResolveWatch* watch, std::uint64_t generation)
        : watch_(watch), generation_(generation) {
        if (watch_ != nullptr) {
            watch_->begin(generation_);
        }
    }
    ~ResolveWatchEnd() {
        if (watch_ != nullptr) {
            watch_->ended(generation_);
        }
    }
    ResolveWatchEnd(const ResolveWatchEnd&) = delete;
    ResolveWatchEnd& operator=(const ResolveWatchEnd&) = delete;

  private:
    ResolveWatch* watch_;
    std::uint64_t generation_;
};

}  // namespace vx
