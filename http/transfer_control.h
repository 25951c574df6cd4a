#pragma once

// The handle through which Pause and Stop reach a worker and the transfers it
// runs. Transfers poll it; nothing is ever interrupted from outside.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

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

    // Tells `listener` whether the control is paused now, and again at every
    // pause and resume that changes it, on the thread that changed it, until
    // unwatched. It runs under the control's lock: it must be quick and must
    // not use this control. Stop is not told: what ends says so itself.
    using PauseListener = std::function<void(bool paused)>;
    int watch_pause(PauseListener listener) const;
    // Once this returns, the listener is not running and is not called again.
    void unwatch_pause(int watch) const;

  private:
    void tell_listeners_locked(bool paused) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int pause_depth_ = 0;
    // When the current pause began: a wait that wakes late to it counts its
    // running time up to here, not up to its own waking.
    std::chrono::steady_clock::time_point paused_at_{};
    bool stopped_ = false;
    mutable std::vector<std::pair<int, PauseListener>> listeners_;
    mutable int next_watch_ = 0;
};

// Watches a control's pause for as long as it lives, or until released.
class PauseWatch {
  public:
    PauseWatch(const TransferControl& control, TransferControl::PauseListener listener)
        : control_(&control), watch_(control.watch_pause(std::move(listener))) {}
    ~PauseWatch() { release(); }
    PauseWatch(const PauseWatch&) = delete;
    PauseWatch& operator=(const PauseWatch&) = delete;

    void release() {
        if (control_ != nullptr) {
            control_->unwatch_pause(watch_);
            control_ = nullptr;
        }
    }

  private:
    const TransferControl* control_;
    int watch_;
};

}  // namespace vx
