/*
 * Waits through pace before each track list call; once stopped, each call returns its empty value
 * without reaching the list.
 */
#include "app/core/workers/paced_track_list.h"

namespace vx {

bool pace(const TransferControl& control) {
    return control.wait_while_paused();
}

bool PacedTrackList::clear(const Text& list_address) {
    if (!pace(control_)) {
        return false;
    }
    tracks_.clear(list_address);
    return true;
}

std::optional<RowHandle> PacedTrackList::append_row() {
    if (!pace(control_)) {
        return std::nullopt;
    }
    return tracks_.append_row();
}

std::optional<RowHandle> PacedTrackList::append_row_to(std::uint64_t generation) {
    if (!pace(control_)) {
        return std::nullopt;
    }
    return tracks_.append_row_to(generation);
}

bool PacedTrackList::set_cell(RowHandle handle, int column, const Text& text) {
    // The && skips the list call once stopped, so false means either stopped or the list's own
    // call returned false.
    return pace(control_) && tracks_.set_cell(handle, column, text);
}

bool PacedTrackList::set_state(RowHandle handle, const TrackState& state) {
    return pace(control_) && tracks_.set_state(handle, state);
}

std::optional<TrackRow> PacedTrackList::row(int row) {
    if (!pace(control_)) {
        return std::nullopt;
    }
    return tracks_.row(row);
}

int PacedTrackList::row_count() {
    // Zero rows after a stop makes loops over row_count do nothing.
    return pace(control_) ? tracks_.row_count() : 0;
}

std::optional<Text> PacedTrackList::address() {
    if (!pace(control_)) {
        return std::nullopt;
    }
    // The address comes from the window's control values, not from the track list.
    return controls_.address();
}

}  // namespace vx
