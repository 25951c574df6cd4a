#pragma once

// A Download all run as far as it has got, in the figures every front door
// shows: the window's title, task bar and notification, and the command
// line's progress and summary all read these.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/core/run/worker_reports.h"

namespace vx {

struct RunFigures {
    std::uint64_t run = 0;
    int due = 0;    // rows due when the run began
    int ended = 0;  // of those, rows it is done with
    int fetched = 0;
    int unchanged = 0;
    int skipped = 0;
    int failed = 0;
    DownloadRunReport::End end = DownloadRunReport::End::running;
    // Of the whole run, the ended rows and the share of the running ones'
    // files that has arrived; it never goes back.
    double share = 0.0;
    // All transfers together; none while nothing flows.
    std::optional<double> bytes_per_second = std::nullopt;
    std::optional<std::chrono::seconds> time_left = std::nullopt;
    bool paused = false;

    int left() const { return due - ended; }
    friend bool operator==(const RunFigures&, const RunFigures&) = default;
};

}  // namespace vx
