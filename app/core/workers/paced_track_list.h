#pragma once

// The track list as a worker sees it. Every call first waits while the
// worker is paused and ends the worker once it has been stopped, so Pause and
// Stop reach every step by construction: a worker's routine reads as its
// steps and nothing else.

#include <optional>

#include "app/core/list/track_list.h"
#include "app/core/run/control_values.h"
#include "http/transfer_control.h"

namespace vx {

// Thrown by a paced call of a stopped worker; it never leaves the worker's
// thread: WorkerSlots catches it where the worker starts.
struct WorkerStopped {};

// Waits while `control` is paused; throws WorkerStopped once it is stopped.
void pace(const TransferControl& control);

class PacedTrackList {
  public:
    PacedTrackList(TrackList& tracks, const ControlValues& controls, const TransferControl& control)
        : tracks_(tracks), controls_(controls), control_(control) {}

    void clear(const Text& list_address = {});
    RowHandle append_row();
    std::optional<RowHandle> append_row_to(std::uint64_t generation);
    bool set_cell(RowHandle handle, int column, const Text& text);
    bool set_state(RowHandle handle, const TrackState& state);
    std::optional<TrackRow> row(int row);
    int row_count();
    Text address();

  private:
    TrackList& tracks_;
    const ControlValues& controls_;
    const TransferControl& control_;
};

}  // namespace vx
