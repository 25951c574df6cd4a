#include "app/core/workers/progress_cell.h"

namespace vx {

ProgressCell::ProgressCell(TrackList& tracks, RowHandle row, const TransferControl& control)
    : tracks_(tracks),
      row_(row),
      last_shown_(std::chrono::steady_clock::now()),
      pause_watch_(control, [this](bool paused) { paused_changed(paused); }) {}

bool ProgressCell::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void ProgressCell::show(const FetchProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // The first count of a try is where it starts (bytes kept from before);
    // a count that went back is a body started over.
    if (counted_ && progress.received >= *counted_) {
        meter_.add(progress.received - *counted_, now);
    } else if (counted_) {
        meter_ = SpeedMeter();
    }
    counted_ = progress.received;
    latest_ = progress;
    unshown_ = true;
    // Counted from the start for the first showing too: a file that arrives
    // within a quarter of a second costs the window nothing.
    if (now - last_shown_ >= kInterval) {
        write_locked(meter_.bytes_per_second(now));
    }
}

void ProgressCell::flush() {
    std::lock_guard lock(mutex_);
    if (unshown_) {
        write_locked(std::nullopt);
    }
    // The next try counts its speed afresh.
    meter_ = SpeedMeter();
    counted_.reset();
}

void ProgressCell::paused_changed(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
    if (!shown_ && !unshown_) {
        return;  // no byte of the body yet: the row stays as it was
    }
    // The time held still says nothing about the speed after it.
    meter_ = SpeedMeter();
    counted_.reset();
    write_locked(std::nullopt);
}

void ProgressCell::write_locked(std::optional<double> bytes_per_second) {
    tracks_.set_state(row_, TrackDownloading{.received = latest_.received,
                                             .total = latest_.total,
                                             .bytes_per_second = bytes_per_second,
                                             .paused = paused_});
    shown_ = true;
    unshown_ = false;
    last_shown_ = std::chrono::steady_clock::now();
}

}  // namespace vx
