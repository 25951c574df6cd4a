#pragma once

// The handle through which Pause and Stop reach a worker and the transfers it
// runs. Transfers poll it; nothing is ever interrupted from outside.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vx {

class TransferControl {
  public:
    void pause();
    void resume();
    void stop();

    bool paused() const;
    bool stopped() const;

    // Blocks while paused. Returns false once stopped, true when the caller may go on.
    bool wait_while_paused() const;

    // Waits until `span` of unpaused time has passed: a Pause holds the count,
    // a Stop ends the wait at once. Returns false once stopped.
    bool wait_running_for(std::chrono::milliseconds span) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int pause_depth_ = 0;
    bool stopped_ = false;
};

}  // namespace vx
