#pragma once

// The track list as a worker sees it. Every call first waits while the
// worker is paused, so Pause reaches every step by construction. Once the
// worker has been stopped, a call changes nothing and returns its empty
// value (no row, false, 0): the routine sees that in stopped() and returns.

#include <optional>

#include "app/core/list/track_list.h"
#include "app/core/run/control_values.h"
#include "http/transfer_control.h"

namespace vx {

// Waits while `control` is paused. False once it is stopped: the caller ends.
[[nodiscard]] bool pace(const TransferControl& control);

class PacedTrackList {
  public:
    PacedTrackList(TrackList& tracks, const ControlValues& controls, const TransferControl& control)
        : tracks_(tracks), controls_(controls), control_(control) {}

    // False once stopped: the list stays as it was.
    [[nodiscard]] bool clear(const Text& list_address = {});
    // None once stopped.
    [[nodiscard]] std::optional<RowHandle> append_row();
    // None once stopped, or once the list is no longer of `generation`.
    [[nodiscard]] std::optional<RowHandle> append_row_to(std::uint64_t generation);
    bool set_cell(RowHandle handle, int column, const Text& text);
    bool set_state(RowHandle handle, const TrackState& state);
    std::optional<TrackRow> row(int row);
    int row_count();
    // None once stopped.
    [[nodiscard]] std::optional<Text> address();

    // True once the worker has been stopped: a stop is never taken back.
    [[nodiscard]] bool stopped() const { return control_.stopped(); }

  private:
    TrackList& tracks_;
    const ControlValues& controls_;
    const TransferControl& control_;
};

}  // namespace vx
