#include "app/core/progress_cell.h"

namespace vx {

void ProgressCell::show(const FetchProgress& progress) {
    latest_ = progress;
    unshown_ = true;
    // Counted from the start for the first showing too: a file that arrives
    // within a quarter of a second costs the window nothing.
    if (std::chrono::steady_clock::now() - last_shown_ >= kInterval) {
        flush();
    }
}

void ProgressCell::flush() {
    if (!unshown_) {
        return;
    }
    tracks_.set_state(row_, TrackDownloading{latest_.received, latest_.total});
    shown_ = true;
    unshown_ = false;
    last_shown_ = std::chrono::steady_clock::now();
}

}  // namespace vx
