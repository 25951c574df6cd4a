#pragma once

// Shows a row's download progress in its status cell, a few times a second,
// with the speed of the last few seconds; and "paused" for as long as the
// row's own worker is paused. It is fed from inside the transfer, so it
// writes past the pacing (which could end the worker there); the transfer
// itself holds still while paused, and the pause itself is told by the
// worker's control.

#include <chrono>
#include <mutex>
#include <optional>

#include "app/core/list/track_list.h"
#include "download/file_fetch.h"
#include "download/speed_meter.h"
#include "http/transfer_control.h"

namespace vx {

class ProgressCell {
  public:
    // A row's progress is written at most this often, the first time once
    // the transfer has run this long.
    static constexpr std::chrono::milliseconds kInterval{250};

    ProgressCell(TrackList& tracks, RowHandle row, const TransferControl& control);
    ProgressCell(const ProgressCell&) = delete;
    ProgressCell& operator=(const ProgressCell&) = delete;

    // On the transfer's thread, as bytes arrive.
    void show(const FetchProgress& progress);
    // Shows the latest progress, without a speed, if the cell lags behind (a
    // try has ended and the next one waits).
    void flush();
    // Stops following the pause: the row's final state comes next, and no
    // pause or resume may write over it.
    void close() { pause_watch_.release(); }
    bool shown() const;

  private:
    void paused_changed(bool paused);
    void write_locked(std::optional<double> bytes_per_second);

    TrackList& tracks_;
    const RowHandle row_;
    mutable std::mutex mutex_;
    FetchProgress latest_;
    std::optional<std::uint64_t> counted_;  // the received count the meter has seen
    SpeedMeter meter_;
    bool paused_ = false;
    bool shown_ = false;
    bool unshown_ = false;
    std::chrono::steady_clock::time_point last_shown_;
    // Last, so that it goes first: no pause reaches a cell being torn down.
    PauseWatch pause_watch_;
};

}  // namespace vx
