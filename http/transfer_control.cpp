/*
 * Implements the pause and stop state shared between the threads that press Pause or Stop and the
 * worker that runs transfers. One mutex guards the pause depth, the stop flag, the start of the
 * current pause and the listener list, and every change notifies one condition variable on which
 * both wait methods sleep. Stop outranks Pause: once stopped, paused() is false, listeners hear
 * nothing more and both waits return false.
 */
#include "http/transfer_control.h"

#include <algorithm>

namespace vx {

// Pauses count like thread suspensions: each pause needs its own resume, and
// resuming a control that is not paused does nothing.
void TransferControl::pause() {
    std::lock_guard lock(mutex_);
    ++pause_depth_;
    // Only the outermost of nested pauses marks when running time stopped, so wait_running_for
    // stops counting at the first Pause, not at a later nested one.
    if (pause_depth_ == 1) {
        paused_at_ = std::chrono::steady_clock::now();
    }
    if (pause_depth_ == 1 && !stopped_) {
        tell_listeners_locked(true);
    }
    changed_.notify_all();
}

void TransferControl::resume() {
    std::lock_guard lock(mutex_);
    // A resume with no pause is ignored, so the depth never goes below zero; listeners hear only
    // the step from one to zero.
    if (pause_depth_ > 0) {
        --pause_depth_;
        if (pause_depth_ == 0 && !stopped_) {
            tell_listeners_locked(false);
        }
    }
    changed_.notify_all();
}

void TransferControl::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool TransferControl::paused() const {
    std::lock_guard lock(mutex_);
    return pause_depth_ > 0 && !stopped_;
}

bool TransferControl::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool TransferControl::wait_while_paused() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || pause_depth_ == 0; });
    return !stopped_;
}

bool TransferControl::wait_running_for(std::chrono::milliseconds span) const {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    auto remaining = std::chrono::duration_cast<Clock::duration>(span);
    while (!stopped_ && remaining > Clock::duration::zero()) {
        if (pause_depth_ > 0) {
            changed_.wait(lock, [this] { return stopped_ || pause_depth_ == 0; });
            continue;
        }
        const auto start = Clock::now();
        changed_.wait_for(lock, remaining, [this] { return stopped_ || pause_depth_ > 0; });
        // Example: span 50 ms, a Pause lands 20 ms in and this thread wakes at 25 ms; ran_until is
        // paused_at_, so 20 ms are taken off and 30 ms remain to wait after the resume.
        const auto ran_until = pause_depth_ > 0 ? std::min(paused_at_, Clock::now()) : Clock::now();
        remaining -= std::max(ran_until - start, Clock::duration::zero());
    }
    return !stopped_;
}

}  // namespace vx

namespace vx {

int TransferControl::watch_pause(PauseListener listener) const {
    std::lock_guard lock(mutex_);
    const int watch = next_watch_++;
    // The listener learns the current state under the lock that pause and resume also take, so no
    // change can slip between this first call and its registration.
    listener(pause_depth_ > 0 && !stopped_);
    listeners_.emplace_back(watch, std::move(listener));
    return watch;
}

void TransferControl::unwatch_pause(int watch) const {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [watch](const auto& entry) { return entry.first == watch; });
}

void TransferControl::tell_listeners_locked(bool paused) const {
    for (const auto& [watch, listener] : listeners_) {
        listener(paused);
    }
}

}  // namespace vx
