#include "app/collection/collection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "app/collection/collection_schema.h"
#include "app/core/places/xdg_base_folder.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The database and the files SQLite keeps beside it: each is checked and put
// aside alike, since SQLite opens any of them (a hot journal is read at every
// open, and a FIFO there would block it for ever).
constexpr std::array<std::string_view, 4> kFileSuffixes = {"", "-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    return fs::path(file.string() + std::string(suffix));
}

// A plain file of the user's, or nothing at all, may be used; anything else
// at the name (a link, a FIFO, a folder, another user's file) never is.
enum class Entry { absent, usable, foreign };

Entry entry_at(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? Entry::absent : Entry::foreign;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
        return Entry::foreign;
    }
    // A history of what the user listened to: nobody else reads it.
    if ((info.st_mode & 0077) != 0) {
        ::chmod(path.c_str(), 0600);
    }
    return Entry::usable;
}

bool private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    return (info.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

std::string broken_suffix(std::int64_t now) {
    const std::time_t seconds = static_cast<std::time_t>(now);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return std::string(".broken-") + stamp;
}

// Whether any of the file's names with `suffix` is taken.
bool suffix_taken(const fs::path& file, const std::string& suffix) {
    return std::any_of(kFileSuffixes.begin(), kFileSuffixes.end(), [&](std::string_view part) {
        struct stat info {};
        const fs::path name = with_suffix(file, suffix + std::string(part));
        return ::lstat(name.c_str(), &info) == 0 || errno != ENOENT;
    });
}

// Renames the file and its -wal, -shm and -journal together, under names no
// earlier broken file holds (any of them may be there alone). The new name of
// the file itself.
fs::path put_aside(const fs::path& file, std::int64_t now) {
    std::string suffix = broken_suffix(now);
    for (int attempt = 2; suffix_taken(file, suffix); ++attempt) {
        suffix = broken_suffix(now) + "-" + std::to_string(attempt);
    }
    for (const std::string_view part : kFileSuffixes) {
        const fs::path from = with_suffix(file, part);
        struct stat info {};
        if (::lstat(from.c_str(), &info) == 0) {
            // rename() moves a link itself, never what it points to.
            ::rename(from.c_str(), with_suffix(file, suffix + std::string(part)).c_str());
        }
    }
    return with_suffix(file, suffix);
}

// recover: the file has a hot journal, which only a connection that may
// write rolls back; the checks are made again once it has.
enum class Attempt { ok, broken, too_new, recover, failed };

bool is_broken_code(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

Attempt failure_of(int code, sqlite3* db) {
    const int last = sqlite3_errcode(db);
    if (is_broken_code(code) || is_broken_code(last)) {
        return Attempt::broken;
    }
    return code == SQLITE_READONLY || last == SQLITE_READONLY ? Attempt::recover : Attempt::failed;
}

// SQLite is not left to judge a file it cannot read: it would delete the WAL
// beside a file of no pages unread, and play a journal into a file that is
// not a database. Such a file is put aside with its companions as they are.
bool begins_as_database(const fs::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    static constexpr char kHeader[] = "SQLite format 3";  // with its zero: 16 bytes
    char header[sizeof kHeader] = {};
    const ssize_t got = ::pread(fd.get(), header, sizeof header, 0);
    if (got == 0) {
        struct stat wal {};
        const fs::path wal_path = with_suffix(file, "-wal");
        return ::lstat(wal_path.c_str(), &wal) != 0 || wal.st_size == 0;
    }
    return got == static_cast<ssize_t>(sizeof header) &&
           std::memcmp(header, kHeader, sizeof header) == 0;
}

// The version and the health, read before anything is written: a later
// program's file stays as it is, and a broken one is put aside as it is.
Attempt check_contents(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    const int read = version ? version.step() : sqlite3_errcode(db);
    if (read != SQLITE_ROW) {
        return failure_of(read, db);
    }
    if (version.integer(0) > kCollectionVersion) {
        return Attempt::too_new;
    }
    version = Statement();

    Statement check(db, "PRAGMA quick_check");
    const int checked = check ? check.step() : sqlite3_errcode(db);
    if (checked == SQLITE_ROW) {
        return check.text(0) == "ok" ? Attempt::ok : Attempt::broken;
    }
    return failure_of(checked, db);
}

// The checks on a connection that cannot write and never checkpoints as it
// closes: no WAL is folded into the file and none is deleted. (SQLite may
// still write the -shm, an index it rebuilds from the WAL.)
Attempt check_read_only(const fs::path& file) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    const SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        return failure_of(opened, db.get());
    }
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return check_contents(db.get());
}

// The change to WAL needs the file to itself and does not wait for the busy
// handler: a second program opening a new file at the same moment tries
// again until the first has done.
bool into_wal(sqlite3* db) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    while (true) {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        const int stepped = wal ? wal.step() : sqlite3_errcode(db);
        if (stepped == SQLITE_ROW && wal.text(0) == "wal") {
            return true;
        }
        const bool busy = stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED ||
                          (stepped == SQLITE_ROW && wal.text(0) != "wal");
        if (!busy || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        wal = Statement();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Attempt attempt_open(const fs::path& file, SqliteDb& db) {
    for (const std::string_view part : kFileSuffixes) {
        if (entry_at(with_suffix(file, part)) == Entry::foreign) {
            return Attempt::broken;
        }
    }
    // Made here, private, so that SQLite's -wal and -shm take its mode.
    if (entry_at(file) == Entry::absent) {
        UniqueFd made(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!made && errno != EEXIST) {
            return Attempt::failed;
        }
    }
    if (!begins_as_database(file)) {
        return Attempt::broken;
    }
    Attempt checked = check_read_only(file);
    if (checked != Attempt::ok && checked != Attempt::recover) {
        return checked;
    }

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
        nullptr);
    db.reset(raw);
    if (opened != SQLITE_OK) {
        return failure_of(opened, db.get());
    }
    // Until the file is known to be ours to write, closing it folds nothing:
    // another program may make it a later version meanwhile.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 0);
    if (checked == Attempt::recover) {
        // This connection's first read rolls the journal back.
        checked = check_contents(db.get());
        if (checked != Attempt::ok) {
            return checked == Attempt::recover ? Attempt::failed : checked;
        }
    }

    // WAL: a writer never blocks the readers, and a killed process leaves
    // every committed transaction whole. NORMAL syncs at checkpoints only,
    // which a killed process does not need.
    if (!into_wal(db.get())) {
        return is_broken_code(sqlite3_errcode(db.get())) ? Attempt::broken : Attempt::failed;
    }
    execute(db.get(), "PRAGMA synchronous=NORMAL");
    execute(db.get(), "PRAGMA foreign_keys=ON");

    switch (migrate_collection(db.get())) {
        case Migration::done:
            sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            return Attempt::ok;
        case Migration::too_new:
            return Attempt::too_new;
        case Migration::failed:
            break;
    }
    return is_broken_code(sqlite3_errcode(db.get())) ? Attempt::broken : Attempt::failed;
}

}  // namespace

fs::path collection_file_path(std::string_view xdg_data_home, std::string_view home,
                              std::string_view file_name) {
    const fs::path base = xdg_base_folder(xdg_data_home, home, ".local/share");
    if (base.empty()) {
        return {};
    }
    return base / "vellumix" / fs::path(file_name);
}

OpenedCollection open_collection_file(const fs::path& file, std::int64_t now) {
    OpenedCollection result;
    if (file.empty() || !file.has_parent_path() || !private_folder(file.parent_path())) {
        return result;
    }
    SqliteDb db;
    Attempt attempt = attempt_open(file, db);
    if (attempt == Attempt::broken) {
        db.reset();
        result.put_aside = put_aside(file, now);
        attempt = attempt_open(file, db);
        if (attempt == Attempt::ok) {
            result.status = CollectionStatus::made_after_broken;
            result.db = std::move(db);
        }
        return result;
    }
    if (attempt == Attempt::ok) {
        result.status = CollectionStatus::opened;
        result.db = std::move(db);
    } else if (attempt == Attempt::too_new) {
        result.status = CollectionStatus::too_new;
    }
    return result;
}

}  // namespace vx
