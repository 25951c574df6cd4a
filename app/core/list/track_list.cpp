/*
 * Implements the track list, where each public call takes mutex_ once, so every read or write is
 * atomic on its own. Rows are reached through a RowHandle: find_locked refuses any handle whose
 * generation differs from generation_, which only clear() raises, so writes meant for an earlier
 * list are dropped. Each write that changes a row widens two separate ranges, one drained by
 * take_changes and one by take_unsaved_changes, so the window and the collection each see every
 * change. Methods ending in _locked expect the caller to hold mutex_ already.
 */
#include "app/core/list/track_list.h"

#include <algorithm>

namespace vx {
namespace {

// The status column keeps its value in Row::state, so set_cell refuses it along with out-of-range
// columns; this needs no shared state and runs before the lock is taken.
bool is_text_column(int column) {
    return column >= 0 && column < kTrackColumns && column != kStatusColumn;
}

}  // namespace

void TrackList::clear(const Text& list_address) {
    const std::lock_guard lock(mutex_);
    // Raising the generation first turns every handle given out before into one find_locked
    // refuses, and makes fill_if_untouched, append_row_to and set_title fail for the old
    // generation.
    ++generation_;
    list_address_ = list_address;
    title_.clear();
    rows_.clear();
    // Old row indices mean nothing in the new list, so both ranges restart; the view learns of the
    // clear from the changed generation.
    first_changed_ = last_changed_ = -1;
    first_unsaved_ = last_unsaved_ = -1;
}

bool TrackList::fill_if_untouched(std::uint64_t generation, const Text& list_address,
                                  const std::vector<TrackRow>& rows) {
    const std::lock_guard lock(mutex_);
    // Either a clear since the caller read the generation or rows already appended means another
    // search owns the list, and filling would mix two lists.
    if (generation != generation_ || !rows_.empty()) {
        return false;
    }
    list_address_ = list_address;
    rows_.reserve(rows.size());
    for (const TrackRow& row : rows) {
        Row& added = rows_.emplace_back();
        // The status cell stays empty and the incoming handles are ignored; each row's index is
        // its position. No change range is noted, so the filled rows reach the view through the
        // row count.
        added.cells[kNameColumn] = row.name;
        added.cells[kMp3AddressColumn] = row.mp3_address;
        added.cells[kLinkColumn] = row.link;
        added.state = row.state;
        added.memory = row.memory;
    }
    return true;
}

Text TrackList::list_address() const {
    const std::lock_guard lock(mutex_);
    return list_address_;
}

ListOrigin TrackList::list_origin() const {
    const std::lock_guard lock(mutex_);
    return {generation_, list_address_};
}

RowHandle TrackList::append_row() {
    const std::lock_guard lock(mutex_);
    rows_.emplace_back();
    // The new row is the last, so after the emplace a list of 3 rows returns index 2.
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
    // A default handle has row -1 and fails here, as does any index past the end.
    if (handle.generation != generation_ || handle.row < 0 ||
        handle.row >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(handle.row)];
}

TrackList::Row* TrackList::find_locked(RowHandle handle) {
    // Casting const away is valid because this overload is only reached on a non-const TrackList.
    return const_cast<Row*>(std::as_const(*this).find_locked(handle));
}

void TrackList::note_changed_locked(int row) {
    // A range of -1 is empty. Noting row 5 gives 5..5, then row 2 gives 2..5; max needs no -1
    // check because every row index exceeds -1.
    first_changed_ = first_changed_ < 0 ? row : std::min(first_changed_, row);
    last_changed_ = std::max(last_changed_, row);
    first_unsaved_ = first_unsaved_ < 0 ? row : std::min(first_unsaved_, row);
    last_unsaved_ = std::max(last_unsaved_, row);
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

bool TrackList::set_known(RowHandle handle, bool marked,
                          const std::optional<EarlierSave>& earlier_save) {
    const std::lock_guard lock(mutex_);
    Row* row = find_locked(handle);
    if (row == nullptr) {
        return false;
    }
    // Only a real change widens the ranges, so repeating the same marks costs no redraw or save;
    // saved_file is left as it was.
    if (row->memory.marked != marked || row->memory.earlier_save != earlier_save) {
        row->memory.marked = marked;
        row->memory.earlier_save = earlier_save;
        note_changed_locked(handle.row);
    }
    return true;
}

bool TrackList::set_saved_file(RowHandle handle, const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    Row* row = find_locked(handle);
    if (row == nullptr) {
        return false;
    }
    row->memory.saved_file = file;
    note_changed_locked(handle.row);
    return true;
}

bool TrackList::set_page_failure(RowHandle handle, const std::optional<PageFailure>& failure) {
    const std::lock_guard lock(mutex_);
    Row* row = find_locked(handle);
    if (row == nullptr) {
        return false;
    }
    // As with set_known, writing the same failure again notes nothing.
    if (row->memory.page_failure != failure) {
        row->memory.page_failure = failure;
        note_changed_locked(handle.row);
    }
    return true;
}

int TrackList::row_count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

bool TrackList::set_title(std::uint64_t generation, const std::string& title) {
    const std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return false;
    }
    title_ = title;
    return true;
}

std::string TrackList::title() const {
    const std::lock_guard lock(mutex_);
    return title_;
}

std::uint64_t TrackList::generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

std::optional<TrackRow> TrackList::row(int row) const {
    const std::lock_guard lock(mutex_);
    // The handle uses the current generation, so the returned row carries a handle that is valid
    // until the next clear.
    const RowHandle handle{generation_, row};
    const Row* found = find_locked(handle);
    if (found == nullptr) {
        return std::nullopt;
    }
    return TrackRow{handle,
                    found->cells[kNameColumn],
                    found->cells[kMp3AddressColumn],
                    found->cells[kLinkColumn],
                    found->state,
                    found->memory};
}

std::vector<TrackRow> TrackList::rows(std::uint64_t generation, int first, int last) const {
    constexpr int kRowsPerLock = 256;
    std::vector<TrackRow> read;
    // Each pass takes the lock anew and rechecks the generation and the end, so rows appended
    // meanwhile are included and a clear returns what was read so far. For 600 rows: 0-255,
    // 256-511, 512-599, then next reaches end.
    for (int next = std::max(first, 0);;) {
        const std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return read;
        }
        // A negative last means the end; a larger one is clamped, so last 9 with 5 rows gives end
        // 5.
        const int end = std::min(last < 0 ? static_cast<int>(rows_.size()) : last + 1,
                                 static_cast<int>(rows_.size()));
        if (next >= end) {
            return read;
        }
        // Reserving happens only on the first pass, sized for the whole range as it was then.
        if (read.empty()) {
            read.reserve(static_cast<std::size_t>(end - next));
        }
        for (const int stop = std::min(end, next + kRowsPerLock); next < stop; ++next) {
            const Row& found = rows_[static_cast<std::size_t>(next)];
            read.push_back(TrackRow{RowHandle{generation, next}, found.cells[kNameColumn],
                                    found.cells[kMp3AddressColumn], found.cells[kLinkColumn],
                                    found.state, found.memory});
        }
    }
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
    // An empty Text comes back for a bad column, a stale handle or a missing row; the status
    // column gives its stored empty cell.
    if (column < 0 || column >= kTrackColumns) {
        return {};
    }
    const Row* found = find_locked(handle);
    if (found == nullptr) {
        return {};
    }
    return found->cells[static_cast<std::size_t>(column)];
}

bool TrackList::marked(RowHandle handle) const {
    const std::lock_guard lock(mutex_);
    const Row* found = find_locked(handle);
    return found != nullptr && found->memory.marked;
}

TrackState TrackList::state(int row) const {
    const std::lock_guard lock(mutex_);
    const Row* found = find_locked(RowHandle{generation_, row});
    // A default TrackState is TrackUnmarked, the variant's first alternative.
    return found != nullptr ? found->state : TrackState{};
}

TrackListChanges TrackList::take_unsaved_changes() {
    const std::lock_guard lock(mutex_);
    TrackListChanges changes{generation_, static_cast<int>(rows_.size()), first_unsaved_,
                             last_unsaved_};
    // Each take resets only its own pair of indices, so the collection and the window never take
    // each other's changes.
    first_unsaved_ = last_unsaved_ = -1;
    return changes;
}

TrackListChanges TrackList::take_changes() {
    const std::lock_guard lock(mutex_);
    TrackListChanges changes{generation_, static_cast<int>(rows_.size()), first_changed_,
                             last_changed_};
    first_changed_ = last_changed_ = -1;
    return changes;
}

}  // namespace vx
