#pragma once

// The track list itself: its rows, their cells and their download states.
// Every single operation is atomic under one lock; no sequence of them is.
// A row is reached through a handle that names the list it was read from, so
// a write meant for a list that has since been cleared is dropped instead of
// landing on whatever row now has that index. The window shows the list and
// learns of changes by polling take_changes(); nothing here waits for it.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/core/list/track_state.h"
#include "text/text.h"

namespace vx {

// Columns of the track list.
inline constexpr int kNameColumn = 0;
inline constexpr int kMp3AddressColumn = 1;
inline constexpr int kStatusColumn = 2;
inline constexpr int kLinkColumn = 3;
inline constexpr int kTrackColumns = 4;

// A row of one particular list: each clear starts a new generation.
struct RowHandle {
    std::uint64_t generation = 0;
    int row = -1;
    bool operator==(const RowHandle&) const = default;
};

// A row as read in one step.
struct TrackRow {
    RowHandle handle;
    Text name;
    Text mp3_address;
    Text link;
    TrackState state;
};

// What changed since the view last asked. A generation other than the one
// the view shows means the list was cleared: the view starts over.
struct TrackListChanges {
    std::uint64_t generation = 0;
    int rows = 0;
    // Rows whose cells changed, as a range; -1 when none did.
    int first_changed = -1;
    int last_changed = -1;
};

class TrackList {
  public:
    void clear();
    // The new row; its cells are empty and its state unmarked.
    RowHandle append_row();
    // The same, only while the list is still of `generation`; nothing once it
    // has been cleared since, so a search's late rows never land in a newer list.
    std::optional<RowHandle> append_row_to(std::uint64_t generation);
    // A write through a handle of a cleared list, to a row that does not
    // exist or to a column that holds no text (the status) is dropped: false.
    bool set_cell(RowHandle handle, int column, const Text& text);
    bool set_state(RowHandle handle, const TrackState& state);

    int row_count() const;
    std::uint64_t generation() const;
    // The row as it is now, with its handle; nothing when it does not exist.
    std::optional<TrackRow> row(int row) const;
    // The cell's text, the status rendered from the state. The empty text for
    // a row that does not exist, or one of a cleared list.
    Text cell(int row, int column) const;
    Text cell(RowHandle handle, int column) const;
    // The cell's tooltip: the status cell's comes from the state.
    Text tip(RowHandle handle, int column) const;
    TrackState state(int row) const;

    TrackListChanges take_changes();

  private:
    struct Row {
        std::array<Text, kTrackColumns> cells;  // the status cell stays empty
        TrackState state;
    };

    const Row* find_locked(RowHandle handle) const;
    Row* find_locked(RowHandle handle);
    Text cell_locked(RowHandle handle, int column) const;
    void note_changed_locked(int row);

    mutable std::mutex mutex_;
    std::uint64_t generation_ = 1;
    std::vector<Row> rows_;
    int first_changed_ = -1;
    int last_changed_ = -1;
};

}  // namespace vx
