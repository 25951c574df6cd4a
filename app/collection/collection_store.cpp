/*
 * Turns the collection's reads and writes into SQL over the one SQLite connection a
 * CollectionStore holds. Writes run inside in_transaction, which begins with BEGIN IMMEDIATE,
 * commits when its body returns true and rolls back otherwise; run_each repeats one prepared
 * statement over a span inside it. Visits and lookups first copy their rows into the connection's
 * temporary staged table through stage(), keyed by input index, and one joined SELECT then maps
 * each result row back to that index. Addresses, links and identities pass through kept_bytes() on
 * the way in and bytes_kept() on the way out, while names and notes are bound as they are.
 */
#include "app/collection/collection_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "text/percent_escape.h"

namespace vx {
namespace {

// Stored in the total column when a row has no total; load_last_list reads any negative or NULL
// total back as none.
constexpr int kNoTotal = -1;

// Binds a row's eleven columns to parameters first through first + 10, in kInsertRow's column
// order, leaving the twelfth (the position) to the caller; state and failure are widened to 64
// bits, marked becomes 0 or 1, and a missing total becomes kNoTotal.
void bind_row(Statement& statement, int first, const StoredRow& row) {
    statement.bind(first, row.name)
        .bind(first + 1, kept_bytes(row.link))
        .bind(first + 2, kept_bytes(row.mp3_address))
        .bind(first + 3, std::int64_t{row.state})
        .bind(first + 4, static_cast<std::int64_t>(row.received))
        .bind(first + 5, row.total ? static_cast<std::int64_t>(*row.total) : kNoTotal)
        .bind(first + 6, row.note)
        .bind(first + 7, std::int64_t{row.failure})
        .bind(first + 8, row.folder)
        .bind(first + 9, row.file_name)
        .bind(first + 10, std::int64_t{row.marked ? 1 : 0});
}

// The rows of a visit or a lookup wait in the connection's own temporary
// table, so that one statement joins them all with the tracks and their
// saves instead of one statement a row.
constexpr const char* kStaging =
    "PRAGMA temp_store = MEMORY;"
    "CREATE TEMP TABLE IF NOT EXISTS staged(position INTEGER PRIMARY KEY, "
    "identity TEXT NOT NULL, name TEXT NOT NULL)";

// Each staged row's position and its track's latest save (NULLs when none),
// for a FROM kStagedJoin. CROSS JOIN keeps the few staged rows outside, each
// finding its track by the identity's index, whatever SQLite guesses of the
// temporary table's size.
constexpr const char* kStagedTracks = "SELECT st.position, s.folder, s.file_name, s.saved_at";
// The correlated subquery picks one save per track: the one with the latest saved_at, and among
// saves with the same time, the highest id. A staged identity with no track drops out through the
// inner CROSS JOIN, so callers get no row for that position and keep its default.
constexpr const char* kStagedJoin =
    "temp.staged st CROSS JOIN tracks t ON t.identity = st.identity "
    "LEFT JOIN saves s ON s.id = (SELECT id FROM saves WHERE track = t.id "
    "ORDER BY saved_at DESC, id DESC LIMIT 1)";

// The save of a row of kStagedTracks, when it has one.
std::optional<SavedBefore> latest_save(const Statement& row) {
    // The LEFT JOIN gives a NULL folder when the track has no save, and that is read as no save.
    if (row.is_null(1)) {
        return std::nullopt;
    }
    // Columns 1 to 3 are the save's folder, file name and time.
    return SavedBefore{row.text(1), row.text(2), row.integer(3)};
}

// An MP3 address of a track already known; known ones stay as they are.
constexpr const char* kLearnAddress =
    "INSERT OR IGNORE INTO track_addresses(address, track) "
    "SELECT ?, id FROM tracks WHERE identity = ?";

// In replace_last_list the table was emptied first, so each run inserts; update_last_list reuses
// this statement with a changed row's position, where OR REPLACE removes any existing row that
// clashes with it on a unique constraint.
constexpr const char* kInsertRow =
    "INSERT OR REPLACE INTO last_list_rows(name, link, mp3_address, state, received, total, "
    "note, failure, folder, file_name, marked, position) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";

}  // namespace

// The staging table is temporary and so belongs to this connection alone; creating it once here
// lets stage() assume it. A null db leaves no connection, and in_transaction and the readers that
// test db_ then report failure or empty results.
CollectionStore::CollectionStore(SqliteDb db) : db_(std::move(db)) {
    if (db_) {
        execute(db_.get(), kStaging);
    }
}

// IMMEDIATE takes the write lock at BEGIN, so contention with another writer shows up before the
// body has read anything. A failed BEGIN returns false without running the body; a body that
// returns false, or a failed COMMIT, leads to ROLLBACK and false.
template <class Body>
bool CollectionStore::in_transaction(Body&& body) {
    if (!db_ || !execute(db_.get(), "BEGIN IMMEDIATE")) {
        return false;
    }
    if (body() && execute(db_.get(), "COMMIT")) {
        return true;
    }
    execute(db_.get(), "ROLLBACK");
    return false;
}

// Every item shares one prepared statement, rebound per item; all_of stops at the first run() that
// fails, and the rollback then undoes the items already written. An empty span commits an empty
// transaction and returns true.
template <class Item, class Bind>
bool CollectionStore::run_each(const char* sql, std::span<const Item> items, Bind&& bind) {
    return in_transaction([&] {
        Statement statement(db_.get(), sql);
        if (!statement) {
            return false;
        }
        return std::all_of(items.begin(), items.end(), [&](const Item& item) {
            bind(statement, item);
            return statement.run();
        });
    });
}

std::optional<ListVisit> CollectionStore::record_visit(std::string_view list_address,
                                                       std::span<const SeenTrack> tracks,
                                                       std::int64_t now) {
    ListVisit visit;
    const bool ok = in_transaction([&] {
        // The list is looked up and saved in its kept_bytes form, which the upsert also writes as
        // tracks.list_address, so the later comparison with ?1 matches the same bytes.
        const std::string address = kept_bytes(list_address);
        Statement list(db_.get(), "SELECT visits, marked_visit FROM lists WHERE address = ?");
        list.bind(1, address);
        std::int64_t visits = 0;
        std::int64_t marked_visit = 0;
        // An unknown list leaves visits at 0, so this becomes visit 1 and visited_before stays
        // false.
        if (list.step() == SQLITE_ROW) {
            visits = list.integer(0);
            marked_visit = list.integer(1);
        }
        list.reset();
        // For example, a list visited twice before has visits 2, so this is visit 3.
        const std::int64_t this_visit = visits + 1;
        visit.visited_before = visits > 0;

        if (!stage(tracks.size(), [&](std::size_t index) {
                return std::pair<std::string_view, std::string_view>(tracks[index].identity,
                                                                     tracks[index].name);
            })) {
            return false;
        }
        // All rows in one statement: a track seen before keeps its first list
        // and visit and gets its last sighting and name (the last row's, for
        // a track listed twice); a new one is inserted with this visit.
        Statement upsert(db_.get(),
                         "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen, "
                         "first_visit) SELECT identity, name, ?1, ?2, ?2, ?3 FROM temp.staged "
                         "WHERE true ORDER BY position ON CONFLICT(identity) DO UPDATE SET "
                         "last_seen = excluded.last_seen, name = excluded.name");
        // ?2 fills both first_seen and last_seen, and ?3 records this visit as first_visit for
        // inserted tracks only. The statement's WHERE true is needed because SQLite would
        // otherwise parse the ON CONFLICT after a SELECT as a join constraint.
        if (!upsert.bind(1, address).bind(2, now).bind(3, this_visit).run()) {
            return false;
        }
        // Whether each row's track was first seen in this list, on which
        // visit, and where it was saved last.
        struct First {
            bool here = false;
            std::int64_t visit = 0;
        };
        // Every staged identity was just upserted, so each position should get a row; a position
        // that gets none keeps here false, visit 0 and no save.
        std::vector<First> firsts(tracks.size());
        visit.saves.resize(tracks.size());
        // A track listed twice is one new track.
        std::unordered_set<std::int64_t> counted;
        // Columns: 0 the position, 1 to 3 the latest save, 4 whether the track's first list is
        // this one, 5 its first visit, 6 its id.
        Statement rows(db_.get(), std::string(kStagedTracks) +
                                      ", t.list_address = ?1, t.first_visit, t.id FROM " +
                                      kStagedJoin + " ORDER BY st.position");
        rows.bind(1, address);
        int stepped = SQLITE_ROW;
        while ((stepped = rows.step()) == SQLITE_ROW) {
            const auto index = static_cast<std::size_t>(rows.integer(0));
            if (index >= firsts.size()) {
                continue;
            }
            firsts[index] = First{rows.integer(4) != 0, rows.integer(5)};
            visit.saves[index] = latest_save(rows);
            // Only this visit inserts a track of this list with this visit's number.
            if (firsts[index].here && firsts[index].visit == this_visit && visit.visited_before &&
                counted.insert(rows.integer(6)).second) {
                // Example: on visit 3, a track this list inserted just now has list_address equal
                // to this list and first_visit 3, so it counts. A track first seen on visit 2, or
                // first inserted by another list, does not count. counted holds track ids, so one
                // identity at two positions adds only one.
                ++visit.new_tracks;
            }
        }
        rows.reset();
        // A step that ended in an error rather than SQLITE_DONE fails the whole visit, and the
        // rollback undoes the track upsert.
        if (stepped != SQLITE_DONE) {
            return false;
        }
        // marked_visit advances only when this visit found new tracks; otherwise the stored value
        // stays, so an earlier visit's marks survive visits that find nothing new.
        if (visit.new_tracks > 0) {
            marked_visit = this_visit;
        }
        Statement save_list(db_.get(),
                            "INSERT INTO lists(address, visits, marked_visit) VALUES(?,?,?) "
                            "ON CONFLICT(address) DO UPDATE SET visits = excluded.visits, "
                            "marked_visit = excluded.marked_visit");
        // Writes the new visit count and the possibly advanced marked_visit; a list never seen
        // before is inserted here with visits 1.
        if (!save_list.bind(1, address).bind(2, this_visit).bind(3, marked_visit).run()) {
            return false;
        }
        // The first visit of a list marks nothing.
        visit.marked.reserve(firsts.size());
        for (const First& first : firsts) {
            // A row is marked when its track was first inserted by this list on visit
            // marked_visit. For example, a list whose visit 4 found new tracks and whose visit 5
            // found none keeps marked_visit 4, so on visit 5 the rows first seen on visit 4 stay
            // marked. A list's first visit inserts every track with first_visit 1, and the test
            // marked_visit > 1 keeps those from being marked.
            visit.marked.push_back(marked_visit > 1 && first.here && first.visit == marked_visit);
        }
        return true;
    });
    // The partly filled visit is dropped; the caller gets only a fully committed result.
    if (!ok) {
        return std::nullopt;
    }
    return visit;
}

// Returns one entry per identity, in input order. An identity with no track or no save gets
// nullopt, and so does every entry when there is no connection or staging fails.
std::vector<std::optional<SavedBefore>> CollectionStore::saves_of(
    std::span<const std::string> identities) {
    std::vector<std::optional<SavedBefore>> found(identities.size());
    if (!db_) {
        return found;
    }
    // One read transaction: a consistent view, and one lock for all rows.
    execute(db_.get(), "BEGIN");
    // A lookup needs no names, so each staged name is empty.
    const bool staged = stage(identities.size(), [&](std::size_t index) {
        return std::pair<std::string_view, std::string_view>(identities[index], {});
    });
    Statement rows(db_.get(), std::string(kStagedTracks) + " FROM " + kStagedJoin);
    // Results come in no set order, and the position column puts each result back at its index;
    // when staging failed the loop never steps.
    while (staged && rows.step() == SQLITE_ROW) {
        const auto index = static_cast<std::size_t>(rows.integer(0));
        if (index < found.size()) {
            found[index] = latest_save(rows);
        }
    }
    rows.reset();
    execute(db_.get(), "COMMIT");
    return found;
}

template <class RowAt>
bool CollectionStore::stage(std::size_t count, RowAt&& row_at) {
    Statement insert(db_.get(),
                     "INSERT INTO temp.staged(position, identity, name) VALUES(?, ?, ?)");
    if (!insert || !execute(db_.get(), "DELETE FROM temp.staged")) {
        return false;
    }
    for (std::size_t index = 0; index < count; ++index) {
        const auto [identity, name] = row_at(index);
        if (!insert.bind(1, static_cast<std::int64_t>(index))
                 .bind(2, kept_bytes(identity))
                 .bind(3, name)
                 .run()) {
            return false;
        }
    }
    return true;
}

bool CollectionStore::record_save(const TrackSave& save) {
    return in_transaction([&] { return insert_save(save); });
}

// A failing save stops all_of, and the rollback removes the saves this call already inserted.
bool CollectionStore::record_saves(std::span<const TrackSave> saves) {
    return in_transaction([&] {
        return std::all_of(saves.begin(), saves.end(),
                           [this](const TrackSave& save) { return insert_save(save); });
    });
}

// Makes sure the track exists first: a track never seen in a list is created with an empty
// list_address and both sightings at the save time, while an existing track is left untouched.
bool CollectionStore::insert_save(const TrackSave& save) {
    Statement track(db_.get(),
                    "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen) "
                    "VALUES(?,?,'',?,?) ON CONFLICT(identity) DO NOTHING");
    const std::string identity = kept_bytes(save.identity);
    if (!track.bind(1, identity)
             .bind(2, save.name)
             .bind(3, save.saved_at)
             .bind(4, save.saved_at)
             .run()) {
        return false;
    }
    // The SELECT finds the track's id by identity; the conflict key (track, folder, file_name)
    // turns a repeat save into an update of size, validator, time and address instead of a second
    // row.
    Statement upsert(
        db_.get(),
        "INSERT INTO saves(track, folder, file_name, size, validator, saved_at, mp3_address) "
        "SELECT id, ?, ?, ?, ?, ?, ? FROM tracks WHERE identity = ? "
        "ON CONFLICT(track, folder, file_name) DO UPDATE SET size = excluded.size, "
        "validator = excluded.validator, saved_at = excluded.saved_at, "
        "mp3_address = excluded.mp3_address");
    const std::string address = kept_bytes(save.mp3_address);
    if (!upsert.bind(1, save.folder)
             .bind(2, save.file_name)
             .bind(3, static_cast<std::int64_t>(save.size))
             .bind(4, save.validator)
             .bind(5, save.saved_at)
             .bind(6, address)
             .bind(7, identity)
             .run()) {
        return false;
    }
    // With no address, nothing is learned; a non-empty one is also recorded in track_addresses, so
    // that table holds addresses saved from as well as those resolved.
    if (address.empty()) {
        return true;
    }
    Statement learn(db_.get(), kLearnAddress);
    return learn.bind(1, address).bind(2, identity).run();
}

// Identities are turned back into their sent bytes by bytes_kept(); an error partway through the
// rows gives none instead of a partial list.
std::optional<std::vector<SeenTrack>> CollectionStore::known_tracks() {
    Statement rows(db_.get(), "SELECT identity, name FROM tracks");
    if (!rows) {
        return std::nullopt;
    }
    std::vector<SeenTrack> tracks;
    int stepped = SQLITE_ROW;
    while ((stepped = rows.step()) == SQLITE_ROW) {
        tracks.push_back(SeenTrack{bytes_kept(rows.text(0)), rows.text(1)});
    }
    rows.reset();
    return stepped == SQLITE_DONE ? std::optional(std::move(tracks)) : std::nullopt;
}

// Both texts go through kept_bytes() so that they match the stored forms; an identity with no
// track makes the SELECT insert nothing without failing the batch.
bool CollectionStore::learn_addresses(std::span<const TrackAddress> addresses) {
    return run_each(kLearnAddress, addresses, [](Statement& learn, const TrackAddress& address) {
        learn.bind(1, kept_bytes(address.mp3_address)).bind(2, kept_bytes(address.identity));
    });
}

// The inner join keeps only addresses whose track row exists.
std::optional<std::vector<TrackAddress>> CollectionStore::track_addresses() {
    Statement rows(db_.get(),
                   "SELECT a.address, t.identity FROM track_addresses a "
                   "JOIN tracks t ON t.id = a.track");
    if (!rows) {
        return std::nullopt;
    }
    std::vector<TrackAddress> addresses;
    int stepped = SQLITE_ROW;
    while ((stepped = rows.step()) == SQLITE_ROW) {
        addresses.push_back(TrackAddress{bytes_kept(rows.text(0)), bytes_kept(rows.text(1))});
    }
    rows.reset();
    return stepped == SQLITE_DONE ? std::optional(std::move(addresses)) : std::nullopt;
}

// Old rows are deleted, the address goes into the single row with id 1, and each row is stored
// with its index as position, all in one transaction so a failure leaves the previous list whole.
// For example, a list of three rows is stored at positions 0, 1 and 2.
bool CollectionStore::replace_last_list(const StoredList& list) {
    return in_transaction([&] {
        Statement address(db_.get(), "INSERT OR REPLACE INTO last_list(id, address) VALUES(1, ?)");
        Statement row(db_.get(), kInsertRow);
        if (!execute(db_.get(), "DELETE FROM last_list_rows") ||
            !address.bind(1, kept_bytes(list.address)).run() || !row) {
            return false;
        }
        for (std::size_t position = 0; position < list.rows.size(); ++position) {
            bind_row(row, 1, list.rows[position]);
            if (!row.bind(12, static_cast<std::int64_t>(position)).run()) {
                return false;
            }
        }
        return true;
    });
}

// Each changed row is rewritten at its own position; positions not in `rows` stay as they are.
bool CollectionStore::update_last_list(std::span<const ChangedRow> rows) {
    return run_each(kInsertRow, rows, [](Statement& row, const ChangedRow& changed) {
        bind_row(row, 1, changed.row);
        row.bind(12, std::int64_t{changed.position});
    });
}

// Both statements are prepared before BEGIN, so a failed prepare returns without opening a
// transaction. Reading inside one transaction means the address and the rows come from the same
// state. With no row of id 1 there is no last list, and the rows are not read.
std::optional<StoredList> CollectionStore::load_last_list() {
    if (!db_) {
        return std::nullopt;
    }
    Statement address(db_.get(), "SELECT address FROM last_list WHERE id = 1");
    Statement rows(db_.get(),
                   "SELECT name, link, mp3_address, state, received, total, note, failure, "
                   "folder, file_name, marked FROM last_list_rows ORDER BY position");
    if (!address || !rows) {
        return std::nullopt;
    }
    execute(db_.get(), "BEGIN");
    StoredList list;
    const bool found = address.step() == SQLITE_ROW;
    if (found) {
        list.address = bytes_kept(address.text(0));
        while (rows.step() == SQLITE_ROW) {
            StoredRow row;
            row.name = rows.text(0);
            row.link = bytes_kept(rows.text(1));
            row.mp3_address = bytes_kept(rows.text(2));
            row.state = static_cast<int>(rows.integer(3));
            // A negative received count reads as 0 instead of wrapping to a huge unsigned value.
            row.received = static_cast<std::uint64_t>(std::max<std::int64_t>(rows.integer(4), 0));
            if (!rows.is_null(5) && rows.integer(5) >= 0) {
                row.total = static_cast<std::uint64_t>(rows.integer(5));
            }
            row.note = rows.text(6);
            row.failure = static_cast<int>(rows.integer(7));
            row.folder = rows.text(8);
            row.file_name = rows.text(9);
            row.marked = rows.integer(10) != 0;
            list.rows.push_back(std::move(row));
        }
    }
    address.reset();
    rows.reset();
    execute(db_.get(), "COMMIT");
    if (!found) {
        return std::nullopt;
    }
    return list;
}

// The first SELECT only learns whether the list has had no runs of new tracks yet. The UPDATE then
// sets new_only_since to run_start only when it was NULL, and returns the value in force. Example:
// a first run at 1000 stores 1000 and takes tracks first seen at 1000 or later; a run at 2000
// still compares with 1000, so a track that was not saved is taken again.
std::optional<CollectionStore::NewOnly> CollectionStore::new_only(
    std::string_view list_address, std::span<const std::string> identities,
    std::int64_t run_start) {
    NewOnly chosen{std::vector<bool>(identities.size(), false), false};
    std::vector<bool>& taken = chosen.taken;
    const bool ok = in_transaction([&] {
        Statement before(db_.get(), "SELECT new_only_since IS NULL FROM lists WHERE address = ?");
        before.bind(1, list_address);
        if (before.step() != SQLITE_ROW) {
            return false;  // the visit was not recorded
        }
        // first_run is true when new_only_since was NULL before this call.
        chosen.first_run = before.integer(0) != 0;
        before.reset();
        Statement begin(db_.get(),
                        "UPDATE lists SET new_only_since = COALESCE(new_only_since, ?) "
                        "WHERE address = ? RETURNING new_only_since");
        begin.bind(1, run_start).bind(2, kept_bytes(list_address));
        if (begin.step() != SQLITE_ROW) {
            return false;  // the visit was not recorded
        }
        const std::int64_t since = begin.integer(0);
        begin.reset();
        Statement track(db_.get(),
                        "SELECT t.first_seen >= ? AND NOT EXISTS"
                        "(SELECT 1 FROM saves s WHERE s.track = t.id) "
                        "FROM tracks t WHERE t.identity = ?");
        // An identity with no track steps straight to SQLITE_DONE and is not taken; any step
        // result other than a row or done fails the call, and the rollback undoes the
        // new_only_since just set.
        for (std::size_t index = 0; index < identities.size(); ++index) {
            track.bind(1, since).bind(2, kept_bytes(identities[index]));
            const int step = track.step();
            if (step != SQLITE_ROW && step != SQLITE_DONE) {
                return false;
            }
            taken[index] = step == SQLITE_ROW && track.integer(0) != 0;
            track.reset();
        }
        return true;
    });
    return ok ? std::optional(std::move(chosen)) : std::nullopt;
}

// Only a first result row reading exactly "ok" passes; a failure to prepare or step counts as not
// ok.
bool CollectionStore::integrity_ok() {
    Statement check(db_.get(), "PRAGMA integrity_check");
    return check && check.step() == SQLITE_ROW && check.text(0) == "ok";
}

int CollectionStore::version() {
    Statement read(db_.get(), "PRAGMA user_version");
    return read && read.step() == SQLITE_ROW ? static_cast<int>(read.integer(0)) : -1;
}

}  // namespace vx
