#include "app/collection/collection_schema.h"

#include <string>

#include "app/collection/sqlite_handles.h"

namespace vx {
namespace {

// Texts hold the list's code page 936 bytes as they are; SQLite compares
// them byte for byte.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE tracks(
    id INTEGER PRIMARY KEY,
    identity TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    list_address TEXT NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL);
CREATE TABLE saves(
    id INTEGER PRIMARY KEY,
    track INTEGER NOT NULL REFERENCES tracks(id),
    folder TEXT NOT NULL,
    file_name TEXT NOT NULL,
    size INTEGER NOT NULL,
    validator TEXT NOT NULL,
    saved_at INTEGER NOT NULL,
    mp3_address TEXT NOT NULL,
    UNIQUE(track, folder, file_name));
CREATE TABLE last_list(
    id INTEGER PRIMARY KEY CHECK(id = 1),
    address TEXT NOT NULL);
CREATE TABLE last_list_rows(
    position INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    link TEXT NOT NULL,
    mp3_address TEXT NOT NULL,
    state INTEGER NOT NULL,
    received INTEGER NOT NULL,
    total INTEGER,
    note TEXT NOT NULL,
    failure INTEGER NOT NULL,
    folder TEXT NOT NULL,
    file_name TEXT NOT NULL);
PRAGMA user_version = 1;
)sql";

// A track's first visit is the visit of its list that saw it first; a list
// keeps how often it was visited and which visit found new tracks last.
// Lists of version 1 were all visited once.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE tracks ADD COLUMN first_visit INTEGER NOT NULL DEFAULT 1;
ALTER TABLE last_list_rows ADD COLUMN marked INTEGER NOT NULL DEFAULT 0;
CREATE TABLE lists(
    address TEXT PRIMARY KEY,
    visits INTEGER NOT NULL,
    marked_visit INTEGER NOT NULL DEFAULT 0);
INSERT INTO lists(address, visits) SELECT DISTINCT list_address, 1 FROM tracks;
PRAGMA user_version = 2;
)sql";

// A list that a run without a window fetches new tracks of remembers when
// that began: tracks first seen since then and never saved are its new ones.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE lists ADD COLUMN new_only_since INTEGER;
PRAGMA user_version = 3;
)sql";

// A row's latest save is read for every row a list shows: an index in that
// order finds it without sorting the track's saves each time.
constexpr const char* kVersion4 = R"sql(
CREATE INDEX saves_latest ON saves(track, saved_at, id);
PRAGMA user_version = 4;
)sql";

int user_version(sqlite3* db) {
    Statement read(db, "PRAGMA user_version");
    return read && read.step() == SQLITE_ROW ? static_cast<int>(read.integer(0)) : -1;
}

}  // namespace

bool create_version_1(sqlite3* db) {
    return execute(db, "BEGIN IMMEDIATE") &&
           (execute(db, kVersion1) ? execute(db, "COMMIT") : (execute(db, "ROLLBACK"), false));
}

Migration migrate_collection(sqlite3* db) {
    if (!execute(db, "BEGIN IMMEDIATE")) {
        return Migration::failed;
    }
    const int version = user_version(db);
    bool ok = version >= 0;
    if (ok && version > kCollectionVersion) {
        execute(db, "ROLLBACK");
        return Migration::too_new;
    }
    if (ok && version < 1) {
        ok = execute(db, kVersion1);
    }
    if (ok && version < 2) {
        ok = execute(db, kVersion2);
    }
    if (ok && version < 3) {
        ok = execute(db, kVersion3);
    }
    if (ok && version < 4) {
        ok = execute(db, kVersion4);
    }
    if (!ok || !execute(db, "COMMIT")) {
        execute(db, "ROLLBACK");
        return Migration::failed;
    }
    return Migration::done;
}

}  // namespace vx
