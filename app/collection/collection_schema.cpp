#include "app/collection/collection_schema.h"

#include <string>
#include <string_view>

#include "app/collection/sqlite_handles.h"
#include "app/core/list/track_name.h"
#include "text/percent_escape.h"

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

// Names become UTF-8, and addresses, links and identities their kept_bytes()
// form, which reads back to the bytes they were. The unique identities and
// list addresses pass through BLOBs, which equal no text: no row collides on
// the way with one not yet converted.
constexpr const char* kVersion5 = R"sql(
UPDATE tracks SET name = vx_track_name(name),
    identity = CAST(vx_kept_bytes(identity) AS BLOB),
    list_address = vx_kept_bytes(list_address);
UPDATE tracks SET identity = CAST(identity AS TEXT);
UPDATE lists SET address = CAST(vx_kept_bytes(address) AS BLOB);
UPDATE lists SET address = CAST(address AS TEXT);
UPDATE saves SET mp3_address = vx_kept_bytes(mp3_address);
UPDATE last_list SET address = vx_kept_bytes(address);
UPDATE last_list_rows SET name = vx_track_name(name), link = vx_kept_bytes(link),
    mp3_address = vx_kept_bytes(mp3_address);
PRAGMA user_version = 5;
)sql";

// The last list's notes held a row's words; they hold its values now. The
// words of earlier versions read as none, and stay no longer.
constexpr const char* kVersion6 = R"sql(
UPDATE last_list_rows SET note = '';
PRAGMA user_version = 6;
)sql";

// The MP3 addresses each track's page gave, whether the track was saved or
// not, so that a file recording one of them is known for that track. Those
// of earlier saves are known from the start.
constexpr const char* kVersion7 = R"sql(
CREATE TABLE track_addresses(
    address TEXT NOT NULL,
    track INTEGER NOT NULL REFERENCES tracks(id),
    PRIMARY KEY(address, track)) WITHOUT ROWID;
INSERT OR IGNORE INTO track_addresses(address, track)
    SELECT mp3_address, track FROM saves WHERE mp3_address != '';
PRAGMA user_version = 7;
)sql";

std::string_view argument_bytes(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    return text != nullptr && size > 0 ? std::string_view(text, static_cast<std::size_t>(size))
                                       : std::string_view();
}

template <std::string (*Convert)(std::string_view)>
void converted_text(sqlite3_context* context, int, sqlite3_value** values) {
    const std::string text = Convert(argument_bytes(values[0]));
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The conversions the step to version 5 calls from SQL, for as long as it runs.
class MigrationFunctions {
  public:
    explicit MigrationFunctions(sqlite3* db) : db_(db) {
        ok_ = add("vx_track_name", &converted_text<&track_name_from_page>) &&
              add("vx_kept_bytes", &converted_text<&kept_bytes>);
    }
    ~MigrationFunctions() {
        for (const char* name : {"vx_track_name", "vx_kept_bytes"}) {
            sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
        }
    }
    MigrationFunctions(const MigrationFunctions&) = delete;
    MigrationFunctions& operator=(const MigrationFunctions&) = delete;

    explicit operator bool() const { return ok_; }

  private:
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    bool add(const char* name, Function function) {
        return sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                          function, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* db_;
    bool ok_ = false;
};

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
    if (ok && version < 5) {
        const MigrationFunctions functions(db);
        ok = functions && execute(db, kVersion5);
    }
    if (ok && version < 6) {
        ok = execute(db, kVersion6);
    }
    if (ok && version < 7) {
        ok = execute(db, kVersion7);
    }
    if (!ok || !execute(db, "COMMIT")) {
        execute(db, "ROLLBACK");
        return Migration::failed;
    }
    return Migration::done;
}

}  // namespace vx
