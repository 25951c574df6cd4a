#include "app/collection/collection_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace vx {
namespace {

constexpr int kNoTotal = -1;

void bind_row(Statement& statement, int first, const StoredRow& row) {
    statement.bind(first, row.name)
        .bind(first + 1, row.link)
        .bind(first + 2, row.mp3_address)
        .bind(first + 3, std::int64_t{row.state})
        .bind(first + 4, static_cast<std::int64_t>(row.received))
        .bind(first + 5, row.total ? static_cast<std::int64_t>(*row.total) : kNoTotal)
        .bind(first + 6, row.note)
        .bind(first + 7, std::int64_t{row.failure})
        .bind(first + 8, row.folder)
        .bind(first + 9, row.file_name)
        .bind(first + 10, std::int64_t{row.marked ? 1 : 0});
}

constexpr const char* kInsertRow =
    "INSERT OR REPLACE INTO last_list_rows(name, link, mp3_address, state, received, total, "
    "note, failure, folder, file_name, marked, position) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";

}  // namespace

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

std::optional<ListVisit> CollectionStore::record_visit(std::string_view list_address,
                                                       std::span<const SeenTrack> tracks,
                                                       std::int64_t now) {
    ListVisit visit;
    const bool ok = in_transaction([&] {
        Statement list(db_.get(), "SELECT visits, marked_visit FROM lists WHERE address = ?");
        list.bind(1, list_address);
        std::int64_t visits = 0;
        std::int64_t marked_visit = 0;
        if (list.step() == SQLITE_ROW) {
            visits = list.integer(0);
            marked_visit = list.integer(1);
        }
        const std::int64_t this_visit = visits + 1;
        visit.visited_before = visits > 0;

        // One statement a row: a track seen before keeps its first list and
        // visit and gets its last sighting; a new one is inserted with this
        // visit. Either way it answers with its first list and visit.
        Statement upsert(db_.get(),
                         "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen, "
                         "first_visit) VALUES(?1, ?2, ?3, ?4, ?4, ?5) ON CONFLICT(identity) DO "
                         "UPDATE SET last_seen = excluded.last_seen, name = excluded.name "
                         "RETURNING list_address, first_visit");
        if (!upsert) {
            return false;
        }
        // Whether each row's track was first seen in this list, and on which visit.
        struct First {
            bool here = false;
            std::int64_t visit = 0;
        };
        std::vector<First> firsts;
        firsts.reserve(tracks.size());
        // A track listed twice is one new track.
        std::unordered_set<std::string_view> counted;
        for (const SeenTrack& track : tracks) {
            upsert.bind(1, track.identity)
                .bind(2, track.name)
                .bind(3, list_address)
                .bind(4, now)
                .bind(5, this_visit);
            const int answered = upsert.step();
            const First first{answered == SQLITE_ROW && upsert.text(0) == list_address,
                              answered == SQLITE_ROW ? upsert.integer(1) : 0};
            if (answered != SQLITE_ROW || upsert.step() != SQLITE_DONE) {
                upsert.reset();
                return false;
            }
            upsert.reset();
            // Only this visit inserts a track of this list with this visit's number.
            if (first.here && first.visit == this_visit && visit.visited_before &&
                counted.insert(track.identity).second) {
                ++visit.new_tracks;
            }
            firsts.push_back(first);
        }
        if (visit.new_tracks > 0) {
            marked_visit = this_visit;
        }
        Statement save_list(db_.get(),
                            "INSERT INTO lists(address, visits, marked_visit) VALUES(?,?,?) "
                            "ON CONFLICT(address) DO UPDATE SET visits = excluded.visits, "
                            "marked_visit = excluded.marked_visit");
        if (!save_list.bind(1, list_address).bind(2, this_visit).bind(3, marked_visit).run()) {
            return false;
        }
        // The first visit of a list marks nothing.
        visit.marked.reserve(firsts.size());
        for (const First& first : firsts) {
            visit.marked.push_back(marked_visit > 1 && first.here && first.visit == marked_visit);
        }
        return true;
    });
    if (!ok) {
        return std::nullopt;
    }
    return visit;
}

std::vector<std::optional<SavedBefore>> CollectionStore::saves_of(
    std::span<const std::string> identities) {
    std::vector<std::optional<SavedBefore>> found(identities.size());
    if (!db_) {
        return found;
    }
    Statement latest(db_.get(),
                     "SELECT s.folder, s.file_name, s.saved_at FROM saves s "
                     "JOIN tracks t ON t.id = s.track WHERE t.identity = ? "
                     "ORDER BY s.saved_at DESC, s.id DESC LIMIT 1");
    if (!latest) {
        return found;
    }
    // One read transaction: a consistent view, and one lock for all rows.
    execute(db_.get(), "BEGIN");
    for (std::size_t index = 0; index < identities.size(); ++index) {
        latest.bind(1, identities[index]);
        if (latest.step() == SQLITE_ROW) {
            found[index] = SavedBefore{latest.text(0), latest.text(1), latest.integer(2)};
        }
        latest.reset();
    }
    execute(db_.get(), "COMMIT");
    return found;
}

bool CollectionStore::record_save(const TrackSave& save) {
    return in_transaction([&] {
        Statement track(db_.get(),
                        "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen) "
                        "VALUES(?,?,'',?,?) ON CONFLICT(identity) DO NOTHING");
        if (!track.bind(1, save.identity)
                 .bind(2, save.name)
                 .bind(3, save.saved_at)
                 .bind(4, save.saved_at)
                 .run()) {
            return false;
        }
        Statement upsert(
            db_.get(),
            "INSERT INTO saves(track, folder, file_name, size, validator, saved_at, mp3_address) "
            "SELECT id, ?, ?, ?, ?, ?, ? FROM tracks WHERE identity = ? "
            "ON CONFLICT(track, folder, file_name) DO UPDATE SET size = excluded.size, "
            "validator = excluded.validator, saved_at = excluded.saved_at, "
            "mp3_address = excluded.mp3_address");
        return upsert.bind(1, save.folder)
            .bind(2, save.file_name)
            .bind(3, static_cast<std::int64_t>(save.size))
            .bind(4, save.validator)
            .bind(5, save.saved_at)
            .bind(6, save.mp3_address)
            .bind(7, save.identity)
            .run();
    });
}

bool CollectionStore::replace_last_list(const StoredList& list) {
    return in_transaction([&] {
        Statement address(db_.get(), "INSERT OR REPLACE INTO last_list(id, address) VALUES(1, ?)");
        Statement row(db_.get(), kInsertRow);
        if (!execute(db_.get(), "DELETE FROM last_list_rows") ||
            !address.bind(1, list.address).run() || !row) {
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

bool CollectionStore::update_last_list(std::span<const ChangedRow> rows) {
    return in_transaction([&] {
        Statement row(db_.get(), kInsertRow);
        if (!row) {
            return false;
        }
        for (const ChangedRow& changed : rows) {
            bind_row(row, 1, changed.row);
            if (!row.bind(12, std::int64_t{changed.position}).run()) {
                return false;
            }
        }
        return true;
    });
}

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
        list.address = address.text(0);
        while (rows.step() == SQLITE_ROW) {
            StoredRow row;
            row.name = rows.text(0);
            row.link = rows.text(1);
            row.mp3_address = rows.text(2);
            row.state = static_cast<int>(rows.integer(3));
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

bool CollectionStore::integrity_ok() {
    Statement check(db_.get(), "PRAGMA integrity_check");
    return check && check.step() == SQLITE_ROW && check.text(0) == "ok";
}

int CollectionStore::version() {
    Statement read(db_.get(), "PRAGMA user_version");
    return read && read.step() == SQLITE_ROW ? static_cast<int>(read.integer(0)) : -1;
}

}  // namespace vx
