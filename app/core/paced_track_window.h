#pragma once

// The track window as a worker sees it. Every call first waits while the
// worker is paused and ends the worker once it has been stopped, so Pause and
// Stop reach every step by construction: a worker's routine reads as its
// steps and nothing else.

#include "app/core/track_window.h"
#include "http/transfer_control.h"

namespace vx {

// Thrown by a paced call of a stopped worker; it never leaves the worker's
// thread: WorkerSlots catches it where the worker starts.
struct WorkerStopped {};

// Waits while `control` is paused; throws WorkerStopped once it is stopped.
void pace(const TransferControl& control);

class PacedTrackWindow final : public TrackWindow {
  public:
    PacedTrackWindow(TrackWindow& window, const TransferControl& control)
        : window_(window), control_(control) {}

    void clear_rows() override;
    int append_row() override;
    void set_cell(int row, int column, const Text& text) override;
    void set_cell_tip(int row, int column, const Text& tip) override;
    Text cell(int row, int column) override;
    int row_count() override;
    Text address_text() override;
    Text version_text() override;
    Text pause_caption() override;
    void set_pause_caption(const Text& caption) override;

  private:
    TrackWindow& window_;
    const TransferControl& control_;
};

}  // namespace vx
