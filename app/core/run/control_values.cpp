/*
 * Holds the address text and the Pause toggle behind one mutex, so the window's writes and the
 * workers' reads each see a whole value.
 */
#include "app/core/run/control_values.h"

namespace vx {

Text pause_caption(PauseToggle toggle) {
    return Text(toggle == PauseToggle::pause ? kCaptionPause : kCaptionContinue);
}

Text ControlValues::address() const {
    // The value is returned as a copy taken under the lock.
    const std::lock_guard lock(mutex_);
    return address_;
}

void ControlValues::set_address(const Text& address) {
    const std::lock_guard lock(mutex_);
    address_ = address;
}

PauseToggle ControlValues::pause_toggle() const {
    const std::lock_guard lock(mutex_);
    return pause_toggle_;
}

void ControlValues::set_pause_toggle(PauseToggle toggle) {
    const std::lock_guard lock(mutex_);
    pause_toggle_ = toggle;
}

}  // namespace vx
