#include "app/core/list/track_list.h"

#include <algorithm>

namespace vx {
namespace {

bool is_text_column(int column) {
    return column >= 0 && column < kTrackColumns && column != kStatusColumn;
}

}  // namespace

void TrackList::clear() {
    const std::lock_guard lock(mutex_);
    ++generation_;
    rows_.clear();
    first_changed_ = last_changed_ = -1;
}

RowHandle TrackList::append_row() {
    const std::lock_guard lock(mutex_);
    rows_.emplace_back();
    return {generation_, static_cast<int>(rows_.size()) - 1};
}

std::optional<RowHandle> TrackList::append_row_to(std::uint64_t generation) {
    const std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return std::nullopt;
    }
    rows_.emplace_back();
    return RowHandle{generation_, static_cast<int>(rows_.size()) - 1};
}

const TrackList::Row* TrackList::find_locked(RowHandle handle) const {
    if (handle.generation != generation_ || handle.row < 0 ||
        handle.row >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(handle.row)];
}

TrackList::Row* TrackList::find_locked(RowHandle handle) {
    return const_cast<Row*>(std::as_const(*this).find_locked(handle));
}

void TrackList::note_changed_locked(int row) {
    first_changed_ = first_changed_ < 0 ? row : std::min(first_changed_, row);
    last_changed_ = std::max(last_changed_, row);
}

bool TrackList::set_cell(RowHandle handle, int column, const Text& text) {
    if (!is_text_column(column)) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    Row* row = find_locked(handle);
    if (row == nullptr) {
        return false;
    }
    row->cells[static_cast<std::size_t>(column)] = text;
    note_changed_locked(handle.row);
    return true;
}

bool TrackList::set_state(RowHandle handle, const TrackState& state) {
    const std::lock_guard lock(mutex_);
    Row* row = find_locked(handle);
    if (row == nullptr) {
        return false;
    }
    row->state = state;
    note_changed_locked(handle.row);
    return true;
}

int TrackList::row_count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

std::uint64_t TrackList::generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

std::optional<TrackRow> TrackList::row(int row) const {
    const std::lock_guard lock(mutex_);
    const RowHandle handle{generation_, row};
    const Row* found = find_locked(handle);
    if (found == nullptr) {
        return std::nullopt;
    }
    return TrackRow{handle, found->cells[kNameColumn], found->cells[kMp3AddressColumn],
                    found->cells[kLinkColumn], found->state};
}

Text TrackList::cell(int row, int column) const {
    const std::lock_guard lock(mutex_);
    return cell_locked(RowHandle{generation_, row}, column);
}

Text TrackList::cell(RowHandle handle, int column) const {
    const std::lock_guard lock(mutex_);
    return cell_locked(handle, column);
}

Text TrackList::cell_locked(RowHandle handle, int column) const {
    if (column < 0 || column >= kTrackColumns) {
        return {};
    }
    const Row* found = find_locked(handle);
    if (found == nullptr) {
        return {};
    }
    if (column == kStatusColumn) {
        return status_text(found->state);
    }
    return found->cells[static_cast<std::size_t>(column)];
}

Text TrackList::tip(RowHandle handle, int column) const {
    if (column != kStatusColumn) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    const Row* found = find_locked(handle);
    return found != nullptr ? status_tip(found->state) : Text();
}

TrackState TrackList::state(int row) const {
    const std::lock_guard lock(mutex_);
    const Row* found = find_locked(RowHandle{generation_, row});
    return found != nullptr ? found->state : TrackState{};
}

TrackListChanges TrackList::take_changes() {
    const std::lock_guard lock(mutex_);
    TrackListChanges changes{generation_, static_cast<int>(rows_.size()), first_changed_,
                             last_changed_};
    first_changed_ = last_changed_ = -1;
    return changes;
}

}  // namespace vx
