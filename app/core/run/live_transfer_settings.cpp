/*
 * Keeps one TransferSettings behind a mutex: every call locks it, so a reader gets a whole copy
 * and never one a setter has only half written.
 */
#include "app/core/run/live_transfer_settings.h"

namespace vx {

TransferSettings LiveTransferSettings::now() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void LiveTransferSettings::set(const TransferSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

// Writes one int member through its member pointer under the same lock, so other counts a caller
// set meanwhile are not overwritten by a whole copy.
void LiveTransferSettings::set_count(int TransferSettings::*count, int value) {
    std::lock_guard lock(mutex_);
    settings_.*count = value;
}

}  // namespace vx
