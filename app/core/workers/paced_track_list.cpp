#include "app/core/workers/paced_track_list.h"

namespace vx {

void pace(const TransferControl& control) {
    if (!control.wait_while_paused()) {
        throw WorkerStopped{};
    }
}

void PacedTrackList::clear(const Text& list_address) {
    pace(control_);
    tracks_.clear(list_address);
}

RowHandle PacedTrackList::append_row() {
    pace(control_);
    return tracks_.append_row();
}

std::optional<RowHandle> PacedTrackList::append_row_to(std::uint64_t generation) {
    pace(control_);
    return tracks_.append_row_to(generation);
}

bool PacedTrackList::set_cell(RowHandle handle, int column, const Text& text) {
    pace(control_);
    return tracks_.set_cell(handle, column, text);
}

bool PacedTrackList::set_state(RowHandle handle, const TrackState& state) {
    pace(control_);
    return tracks_.set_state(handle, state);
}

std::optional<TrackRow> PacedTrackList::row(int row) {
    pace(control_);
    return tracks_.row(row);
}

int PacedTrackList::row_count() {
    pace(control_);
    return tracks_.row_count();
}

Text PacedTrackList::address() {
    pace(control_);
    return controls_.address();
}

}  // namespace vx
