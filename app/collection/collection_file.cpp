#include "app/collection/collection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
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

constexpr std::array<std::string_view, 3> kFileSuffixes = {"", "-wal", "-shm"};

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

// Renames the file and its -wal and -shm together, under a name no earlier
// broken file holds. The new name of the file itself.
fs::path put_aside(const fs::path& file, std::int64_t now) {
    std::string suffix = broken_suffix(now);
    for (int attempt = 2; entry_at(with_suffix(file, suffix)) != Entry::absent; ++attempt) {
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

enum class Attempt { ok, broken, too_new, failed };

bool is_broken_code(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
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
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
        nullptr);
    db.reset(raw);
    if (opened != SQLITE_OK) {
        return is_broken_code(opened) ? Attempt::broken : Attempt::failed;
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 0);

    // Read before anything is written: a later program's file stays as it is.
    Statement version(db.get(), "PRAGMA user_version");
    const int read = version ? version.step() : sqlite3_errcode(db.get());
    if (read != SQLITE_ROW) {
        return is_broken_code(read) || is_broken_code(sqlite3_errcode(db.get())) ? Attempt::broken
                                                                                 : Attempt::failed;
    }
    if (version.integer(0) > kCollectionVersion) {
        return Attempt::too_new;
    }
    version = Statement();

    Statement check(db.get(), "PRAGMA quick_check");
    const int checked = check ? check.step() : sqlite3_errcode(db.get());
    if (checked != SQLITE_ROW || check.text(0) != "ok") {
        return checked == SQLITE_ROW || is_broken_code(checked) ? Attempt::broken : Attempt::failed;
    }
    check = Statement();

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
