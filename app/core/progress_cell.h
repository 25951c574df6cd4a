#pragma once

// Shows a row's download progress in its status cell, a few times a second.
// It is fed from inside the transfer, so it writes past the pacing (which
// could end the worker there); the transfer itself holds still while paused.

#include <chrono>

#include "app/core/track_list.h"
#include "download/file_fetch.h"

namespace vx {

class ProgressCell {
  public:
    // A row's progress is written at most this often, the first time once
    // the transfer has run this long.
    static constexpr std::chrono::milliseconds kInterval{250};

    ProgressCell(TrackList& tracks, RowHandle row)
        : tracks_(tracks), row_(row), last_shown_(std::chrono::steady_clock::now()) {}

    void show(const FetchProgress& progress);
    // Shows the latest progress if the cell lags behind (a try has ended).
    void flush();
    bool shown() const { return shown_; }

  private:
    TrackList& tracks_;
    const RowHandle row_;
    FetchProgress latest_;
    bool shown_ = false;
    bool unshown_ = false;
    std::chrono::steady_clock::time_point last_shown_;
};

}  // namespace vx
