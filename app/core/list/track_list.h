#pragma once

// The track list itself: its rows, their cells and their download states.
// Every single operation is atomic under one lock; no sequence of them is.
// A row is reached through a handle that names the list it was read from, so
// a write meant for a list that has since been cleared is dropped instead of
// landing on whatever row now has that index. The window shows the list and
// learns of changes by polling take_changes(); nothing here waits for it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/core/list/track_state.h"
#include "text/text.h"

namespace vx {

// Columns of the track list. The name cell holds UTF-8; the others hold
// the bytes of the pages, and the status is rendered in code page 936.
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

// Where and when a row's track was saved before this list showed it.
struct EarlierSave {
    std::filesystem::path file;
    std::int64_t saved_at = 0;  // seconds since the epoch
    bool operator==(const EarlierSave&) const = default;
};

// What the collection knows of a row beyond its cells.
struct TrackMemory {
    // A track this visit of its list showed for the first time.
    bool marked = false;
    std::optional<EarlierSave> earlier_save;
    // The file this row's track was saved to, wherever the folder was then.
    std::optional<std::filesystem::path> saved_file;
    // Why the row's track page gave it no MP3 address; none when it did, or
    // was not asked yet.
    std::optional<PageFailure> page_failure = std::nullopt;
    bool operator==(const TrackMemory&) const = default;
};

// A row as read in one step.
struct TrackRow {
    RowHandle handle;
    Text name;  // UTF-8 (see track_name.h)
    // The bytes the pages gave and requests send, kept exactly.
    Text mp3_address;
    Text link;
    TrackState state;
    TrackMemory memory = {};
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

// The list as it is at one moment: its generation and the address it was
// read from, read together.
struct ListOrigin {
    std::uint64_t generation = 0;
    Text address;
};

class TrackList {
  public:
    // A new list, read from `list_address` (empty: a list of no address).
    void clear(const Text& list_address = {});
    // The new row; its cells are empty and its state unmarked.
    RowHandle append_row();
    // The same, only while the list is still of `generation`; nothing once it
    // has been cleared since, so a search's late rows never land in a newer list.
    std::optional<RowHandle> append_row_to(std::uint64_t generation);
    // A write through a handle of a cleared list, to a row that does not
    // exist or to a column that holds no text (the status) is dropped: false.
    bool set_cell(RowHandle handle, int column, const Text& text);
    bool set_state(RowHandle handle, const TrackState& state);
    // What the collection knows of the row; where this list saved it stays.
    bool set_known(RowHandle handle, bool marked, const std::optional<EarlierSave>& earlier_save);
    bool set_saved_file(RowHandle handle, const std::filesystem::path& file);
    bool set_page_failure(RowHandle handle, const std::optional<PageFailure>& failure);
    // Fills the list with `rows` read from `list_address`, but only while it
    // is still the empty list of `generation`: a search begun meanwhile wins.
    bool fill_if_untouched(std::uint64_t generation, const Text& list_address,
                           const std::vector<TrackRow>& rows);

    // The list page's title (UTF-8), while the list is still of `generation`.
    bool set_title(std::uint64_t generation, const std::string& title);

    int row_count() const;
    std::uint64_t generation() const;
    // The first list page's title; empty when it had none or was not read.
    std::string title() const;
    // The address of the list the rows were read from.
    Text list_address() const;
    ListOrigin list_origin() const;
    // The row as it is now, with its handle; nothing when it does not exist.
    std::optional<TrackRow> row(int row) const;
    // The rows of the list of `generation` from `first` to `last` (to the
    // end when negative), in order; it stops where the list has moved on.
    // Read a few hundred at a time: one lock for each, not for each row, yet
    // never held long enough to keep the window waiting.
    std::vector<TrackRow> rows(std::uint64_t generation, int first = 0, int last = -1) const;
    // The cell's text. The empty text for the status (a state, not a text),
    // a row that does not exist, or one of a cleared list.
    Text cell(int row, int column) const;
    Text cell(RowHandle handle, int column) const;
    bool marked(RowHandle handle) const;
    TrackState state(int row) const;

    TrackListChanges take_changes();
    // The same record of changes kept apart for the collection, which saves
    // the list on its own thread at its own pace.
    TrackListChanges take_unsaved_changes();

  private:
    struct Row {
        std::array<Text, kTrackColumns> cells;  // the status cell stays empty
        TrackState state;
        TrackMemory memory;
    };

    const Row* find_locked(RowHandle handle) const;
    Row* find_locked(RowHandle handle);
    Text cell_locked(RowHandle handle, int column) const;
    void note_changed_locked(int row);

    mutable std::mutex mutex_;
    std::uint64_t generation_ = 1;
    Text list_address_;
    std::string title_;
    std::vector<Row> rows_;
    int first_changed_ = -1;
    int last_changed_ = -1;
    int first_unsaved_ = -1;
    int last_unsaved_ = -1;
};

}  // namespace vx
