#pragma once

// The collection's reads and writes: the one place that writes SQL. Every
// write is one short transaction that waits for another program's write to
// end (two windows for two folders both succeed). A store is used on one
// thread at a time: the collection's worker's. Names are UTF-8 and stored as
// they are; addresses, links and identities are the exact bytes requests
// send, stored through kept_bytes() so that they read back unchanged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/collection/collection_records.h"
#include "app/collection/sqlite_handles.h"

namespace vx {

class CollectionStore {
  public:
    // `db` opened and migrated by open_collection_file().
    explicit CollectionStore(SqliteDb db);

    // A visit of the list at `list_address` that showed `tracks` in order:
    // records the tracks (first and last seen at `now`) and the visit, and
    // says which rows are new and where each row's track was saved last, in
    // one pass. A row is new when the list was visited before
    // and its track was never seen until this visit; the marks stay on later
    // visits until a visit finds new tracks again. Nothing on failure.
    std::optional<ListVisit> record_visit(std::string_view list_address,
                                          std::span<const SeenTrack> tracks, std::int64_t now);

    // The latest save of each identity, in order; none for those never saved.
    std::vector<std::optional<SavedBefore>> saves_of(std::span<const std::string> identities);

    // Records a save; the same track saved again to the same folder and file
    // name (an unchanged answer, or a newer body) updates that save.
    bool record_save(const TrackSave& save);
    // Records every save in `saves` in one transaction: all or none.
    bool record_saves(std::span<const TrackSave> saves);

    // Every track the collection knows, with its name; none on failure.
    std::optional<std::vector<SeenTrack>> known_tracks();
    // Records the MP3 addresses tracks were resolved to, in one transaction;
    // an address of a track the collection has not seen is passed over.
    bool learn_addresses(std::span<const TrackAddress> addresses);
    // Every MP3 address a known track was resolved to or saved from, with
    // its track; none on failure.
    std::optional<std::vector<TrackAddress>> track_addresses();

    // The last list is replaced by `list`; only the last list is kept.
    bool replace_last_list(const StoredList& list);
    // Rows of the last list that changed since it was written.
    bool update_last_list(std::span<const ChangedRow> rows);
    // The last list as kept; none when there is none.
    std::optional<StoredList> load_last_list();

    // Which of `identities` (the tracks of a visit of the list at
    // `list_address` just recorded) a run that fetches only new tracks takes:
    // those never saved and first seen at or after the list's first such run,
    // which begins at `run_start` when the list has had none. A new track
    // that fails tonight is taken again tomorrow. None on failure.
    struct NewOnly {
        std::vector<bool> taken;
        // This run began the list's runs of new tracks: the tracks it does
        // not take were noted as the list's current ones.
        bool first_run = false;
    };
    std::optional<NewOnly> new_only(std::string_view list_address,
                                    std::span<const std::string> identities,
                                    std::int64_t run_start);

    // PRAGMA integrity_check says "ok".
    bool integrity_ok();
    int version();

  private:
    // Runs `body` in one IMMEDIATE transaction; rolled back when it fails.
    template <class Body>
    bool in_transaction(Body&& body);
    // Runs `sql` once for each of `items`, bound by bind(statement, item),
    // in one transaction: all or none.
    template <class Item, class Bind>
    bool run_each(const char* sql, std::span<const Item> items, Bind&& bind);
    // Records one save inside the caller's transaction.
    bool insert_save(const TrackSave& save);
    // Puts `count` rows, (identity, name) = row_at(index), in the staging
    // table in place of what it held.
    template <class RowAt>
    bool stage(std::size_t count, RowAt&& row_at);

    SqliteDb db_;
};

}  // namespace vx
