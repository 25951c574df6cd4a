// The collection's file as a user's machine may hold it: new, of the first
// version, broken, of a later program, or something else at its name.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_schema.h"
#include "app/collection/collection_store.h"
#include "tests/support/child_wait.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Every opening in these tests uses this clock value, so the name a broken file is put aside under
// is known in advance.
constexpr std::int64_t kNow = 1'797'000'000;  // 2026-12-11 14:40:00 UTC

// Reads the whole file as raw bytes with no newline translation, so NULs and bytes that are not
// UTF-8 compare exactly.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes as given; the temporary stream closes, and so flushes, at the end of the
// statement.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Uses lstat, so a symbolic link's own mode is reported rather than its target's; a missing path
// gives 0, and only the permission bits are kept, e.g. 0700 for a private folder.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The files in the folder whose names start with "collection.sqlite3.broken-".
std::vector<fs::path> broken_files(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("collection.sqlite3.broken-")) {
            found.push_back(entry.path());
        }
    }
    // Sorted by name so tests compare put-aside files in a fixed order; the same-second test below
    // expects the first one put aside to sort first.
    std::sort(found.begin(), found.end());
    return found;
}

// A file in WAL mode whose last commits `write` made wait in its -wal: the
// writer never checkpoints, not even as it closes.
void write_with_pending_wal(const fs::path& path, const std::function<void(sqlite3*)>& write) {
    // Opens SQLite directly, bypassing open_collection_file, so the file holds exactly what the
    // callback writes.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    const SqliteDb db(raw);
    // With automatic checkpoints off and no checkpoint on close, commits made after the callback's
    // last explicit checkpoint stay only in the -wal, and the main file alone lacks them.
    ASSERT_TRUE(execute(db.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0"));
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    write(db.get());
}

// Opens the collection in a child process, which is killed should it not
// return within ten seconds (a FIFO opened for reading waits for ever): its
// status, or none when it hung.
std::optional<CollectionStatus> open_within_bound(const fs::path& file) {
    // The opening runs in a child so that one blocked on a FIFO can be killed without hanging the
    // whole test run.
    const pid_t child = ::fork();
    // The child reports the status as its exit code and leaves with _exit, so the parent's test
    // framework state and exit handlers never run in it; the status value must fit the 0 to 255 an
    // exit code carries.
    if (child == 0) {
        ::_exit(static_cast<int>(open_collection_file(file, kNow).status));
    }
    if (child < 0) {
        return std::nullopt;
    }
    // No status means the wait ran out; a child ended by a signal rather than by exit also yields
    // none, through the WIFEXITED check below.
    const std::optional<int> status = testing::wait_within(child, std::chrono::seconds(10));
    if (!status) {
        ADD_FAILURE() << "the opening did not return within ten seconds";
        return std::nullopt;
    }
    if (!WIFEXITED(*status)) {
        return std::nullopt;
    }
    return static_cast<CollectionStatus>(WEXITSTATUS(*status));
}

// Each test gets its own temporary folder, with the collection two levels below it in
// share/vellumix, so a test can remove, block or replace that folder itself.
class CollectionFileTest : public ::testing::Test {
  protected:
    fs::path folder() const { return temp_.path() / "share" / "vellumix"; }
    fs::path file() const { return folder() / "collection.sqlite3"; }
    void make_folder() const { fs::create_directories(folder()); }

    testing::TempFolder temp_;
};

// An absolute data home is used as given; an empty or relative one falls back to .local/share
// under the home folder; with neither, the path is empty.
TEST(CollectionFilePath, FollowsTheDataHomeRule) {
    EXPECT_EQ(collection_file_path("/data", "/home/u", kCollectionFileName),
              fs::path("/data/vellumix/collection.sqlite3"));
    EXPECT_EQ(collection_file_path("", "/home/u", kCollectionFileName),
              fs::path("/home/u/.local/share/vellumix/collection.sqlite3"));
    EXPECT_EQ(collection_file_path("relative", "/home/u", kCollectionFileName),
              fs::path("/home/u/.local/share/vellumix/collection.sqlite3"));
    EXPECT_TRUE(collection_file_path("", "", kCollectionFileName).empty());
}

TEST_F(CollectionFileTest, ANewFileIsPrivateAtTheCurrentVersion) {
    // With no folder and no file, both are made from nothing at the current version.
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);
    EXPECT_TRUE(
        store.record_save({.identity = "http://a/1", .folder = "/m", .file_name = "1.mp3"}));
    // These checks run while the store is still open after a write, which is when the -wal and
    // -shm companions exist to be checked.
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file()), 0600u);
    EXPECT_EQ(mode_of(fs::path(file().string() + "-wal")), 0600u);
    EXPECT_EQ(mode_of(fs::path(file().string() + "-shm")), 0600u);
}

TEST_F(CollectionFileTest, AFolderOthersCouldReadIsMadePrivate) {
    fs::create_directories(folder());
    fs::permissions(folder(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::opened);
    EXPECT_EQ(mode_of(folder()), 0700u);
}

TEST_F(CollectionFileTest, AVersionOneFileMigratesAndKeepsWhatItHeld) {
    make_folder();
    {
        // Builds a version 1 file by hand: one track, its save and a one-row last list, whose rows
        // take eleven values; the block closes the handle before the program opens the file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
        SqliteDb db(raw);
        ASSERT_TRUE(create_version_1(db.get()));
        ASSERT_TRUE(
            execute(db.get(),
                    "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen)"
                    " VALUES('http://a/1', 'one', 'http://a/list', 1, 1);"
                    "INSERT INTO saves(track, folder, file_name, size, validator, saved_at,"
                    " mp3_address) VALUES(1, '/music', 'one.mp3', 5, '', 7, 'http://m/1');"
                    "INSERT INTO last_list(id, address) VALUES(1, 'http://a/list');"
                    "INSERT INTO last_list_rows VALUES(0, 'one', '/1', 'http://m/1', 3, 0,"
                    " NULL, '', 0, '/music', 'one.mp3');"));
    }
    // Opening a version 1 file migrates it in place to the current version.
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);

    const std::vector<std::string> ids = {"http://a/1"};
    // The save made before migration is found by its identity, with folder, file name and saved
    // time 7.
    EXPECT_EQ(store.saves_of(ids)[0], (SavedBefore{"/music", "one.mp3", 7}));
    const auto list = store.load_last_list();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->address, "http://a/list");
    ASSERT_EQ(list->rows.size(), 1u);
    EXPECT_EQ(list->rows[0].file_name, "one.mp3");
    // Version 1 rows had no mark, and migration leaves each one unmarked.
    EXPECT_FALSE(list->rows[0].marked);

    // The list of version 1 counts as visited once: a track it did not hold is new.
    const std::vector<SeenTrack> seen = {{"http://a/1", "one"}, {"http://a/2", "two"}};
    const auto visit = store.record_visit("http://a/list", seen, kNow);
    ASSERT_TRUE(visit);
    EXPECT_EQ(visit->new_tracks, 1);
    EXPECT_EQ(visit->marked, (std::vector<bool>{false, true}));
}

TEST_F(CollectionFileTest, AVersionThreeFileGainsTheLatestSaveIndex) {
    // A file of version 3: today's tables without the index and the learned
    // addresses, holding a save.
    {
        // Made by the current program, then downgraded below by dropping the index and the learned
        // addresses table and setting user_version to 3.
        OpenedCollection opened = open_collection_file(file(), kNow);
        ASSERT_TRUE(opened.db);
        CollectionStore store(std::move(opened.db));
        ASSERT_TRUE(store.record_save(
            {.identity = "http://a/1", .folder = "/m", .file_name = "1.mp3", .saved_at = 7}));
    }
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
        const SqliteDb db(raw);
        ASSERT_TRUE(execute(db.get(),
                            "DROP INDEX saves_latest; DROP TABLE track_addresses; "
                            "PRAGMA user_version = 3"));
    }
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    // Looks the index up by name in sqlite_schema: a count of 1 means migration rebuilt it.
    Statement index(opened.db.get(),
                    "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = "
                    "'saves_latest'");
    ASSERT_EQ(index.step(), SQLITE_ROW);
    EXPECT_EQ(index.integer(0), 1);
    // Releases the statement before the handle moves into the store, so nothing still holds a
    // prepared statement on it.
    index = Statement();
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);
    const std::vector<std::string> ids = {"http://a/1"};
    EXPECT_EQ(store.saves_of(ids)[0], (SavedBefore{"/m", "1.mp3", 7}));
}

TEST_F(CollectionFileTest, AVersionFourFileGetsUtf8NamesAndKeepsEveryAddressExactly) {
    // Version 4's tables are today's but for the learned addresses; it held
    // names in code page 936 and addresses as their bytes. "%" and "%25" escape to each other's
    // next form: the unique identities must not collide on their way.
    const std::string cp936_link = "/play/\xD2\xF4.htm";  // 音 in code page 936
    const std::vector<std::string> ids = {"http://a/%", "http://a/%25", "http://a" + cp936_link};
    const std::string list = "http://a/list?q=\xD2\xF4%";
    const std::string name = "\xD2\xF4\xC0\xD6 Remix";  // 音乐 Remix
    const std::string broken_name = "a\x81\x3A";        // no character of code page 936
    {
        // A current file is filled through raw SQL with bytes that are not UTF-8, then cut back to
        // version 4 at the end of the block.
        OpenedCollection opened = open_collection_file(file(), kNow);
        ASSERT_TRUE(opened.db);
        sqlite3* db = opened.db.get();
        Statement track(db,
                        "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen) "
                        "VALUES(?, ?, ?, 1, 1)");
        // The third identity gets the valid code page 936 name, the other two the broken one.
        for (const std::string& id : ids) {
            ASSERT_TRUE(
                track.bind(1, id).bind(2, id == ids[2] ? name : broken_name).bind(3, list).run());
            track.reset();
        }
        // One save per track, each with its identity as file name, so saves_of can show below that
        // every identity reached its own save.
        Statement save(db,
                       "INSERT INTO saves(track, folder, file_name, size, validator, saved_at, "
                       "mp3_address) SELECT id, '/m', identity, 1, '', 7, ? FROM tracks");
        ASSERT_TRUE(save.bind(1, "http://m/\xD2\xF4%.mp3").run());
        Statement visited(db, "INSERT INTO lists(address, visits) VALUES(?, 1)");
        ASSERT_TRUE(visited.bind(1, list).run());
        Statement last(db, "INSERT INTO last_list(id, address) VALUES(1, ?)");
        ASSERT_TRUE(last.bind(1, list).run());
        // Version 4's last_list_rows takes twelve values, one more than version 1's.
        Statement row(db,
                      "INSERT INTO last_list_rows VALUES(0, ?, ?, 'http://m/\xD2\xF4%.mp3', 3, "
                      "0, NULL, '', 0, '/m', 'f.mp3', 0)");
        ASSERT_TRUE(row.bind(1, name).bind(2, cp936_link).run());
        ASSERT_TRUE(execute(db, "DROP TABLE track_addresses; PRAGMA user_version = 4"));
    }
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    {
        // What sqlite3 shows: UTF-8 names, and addresses escaped.
        Statement names(opened.db.get(), "SELECT name, identity FROM tracks ORDER BY id");
        // The broken name's first byte becomes U+FFFD (EF BF BD) and its 0x3A byte stays ':'; each
        // '%' becomes %25 and each raw byte a %XX escape, listed in id order.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"a\xEF\xBF\xBD:", "http://a/%25"},
            {"a\xEF\xBF\xBD:", "http://a/%2525"},
            {"\xE9\x9F\xB3\xE4\xB9\x90 Remix", "http://a/play/%D2%F4.htm"}};
        for (const auto& [utf8, identity] : expected) {
            ASSERT_EQ(names.step(), SQLITE_ROW);
            EXPECT_EQ(names.text(0), utf8);
            EXPECT_EQ(names.text(1), identity);
        }
        // The last list's row link is stored escaped as well.
        Statement row(opened.db.get(), "SELECT name, link FROM last_list_rows");
        ASSERT_EQ(row.step(), SQLITE_ROW);
        EXPECT_EQ(row.text(0), "\xE9\x9F\xB3\xE4\xB9\x90 Remix");
        EXPECT_EQ(row.text(1), "/play/%D2%F4.htm");
    }
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);

    // Every identity finds its save by the bytes it always had.
    const auto saves = store.saves_of(ids);
    // saves_of answers in the order of the identities asked for, and the store matches the
    // unescaped bytes, so ids[i] finds the file name it was saved under.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(saves[i], (SavedBefore{"/m", ids[i], 7})) << ids[i];
    }
    // Each save's MP3 address is known for its track, byte for byte.
    const auto addresses = store.track_addresses();
    ASSERT_TRUE(addresses);
    std::vector<std::string> addressed;
    for (const TrackAddress& address : *addresses) {
        EXPECT_EQ(address.mp3_address, "http://m/\xD2\xF4%.mp3");
        addressed.push_back(address.identity);
    }
    std::sort(addressed.begin(), addressed.end());
    EXPECT_EQ(addressed, ids);
    const auto kept = store.load_last_list();
    ASSERT_TRUE(kept);
    // Reading the last list back gives the original bytes, not the escaped forms the file holds.
    EXPECT_EQ(kept->address, list);
    ASSERT_EQ(kept->rows.size(), 1u);
    EXPECT_EQ(kept->rows[0].link, cp936_link);
    EXPECT_EQ(kept->rows[0].mp3_address, "http://m/\xD2\xF4%.mp3");
    EXPECT_EQ(kept->rows[0].name, "\xE9\x9F\xB3\xE4\xB9\x90 Remix");
    // The list is known as visited, and its tracks as seen before.
    const std::vector<SeenTrack> seen = {{ids[0], "a"}, {"http://a/new", "new"}};
    // The first seen track was held before and stays unmarked; the new identity is marked.
    const auto visit = store.record_visit(list, seen, kNow);
    ASSERT_TRUE(visit);
    EXPECT_TRUE(visit->visited_before);
    EXPECT_EQ(visit->marked, (std::vector<bool>{false, true}));
}

TEST_F(CollectionFileTest, ABrokenFileIsPutAsideWithItsCompanionsAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        // The companions' names, each with the bytes planted there or left by
        // the spoiling; the -shm only where SQLite has no reason to write it.
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& path) {
             // Garbage in the main file and every companion; all three companions must move aside
             // with it.
             write_file(path, std::string(5000, 'x'));
             write_file(fs::path(path.string() + "-wal"), std::string(4000, 'w'));
             write_file(fs::path(path.string() + "-shm"), std::string(3000, 's'));
             write_file(fs::path(path.string() + "-journal"), std::string(2000, 'j'));
         },
         {"-wal", "-shm", "-journal"}},
        {"no pages beside a wal",
         [](const fs::path& path) {
             // An empty main file beside a nonempty -wal.
             write_file(path, "");
             write_file(fs::path(path.string() + "-wal"), std::string(4000, 'w'));
         },
         {"-wal"}},
        {"pages overwritten, a commit pending in the wal",
         [](const fs::path& path) {
             // 400 rows of 200 characters are checkpointed into the main file, which TRUNCATE
             // leaves the -wal empty of, then one more row is left only in the -wal.
             write_with_pending_wal(path, [](sqlite3* db) {
                 ASSERT_TRUE(execute(db,
                                     "CREATE TABLE t(x);"
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM n WHERE i < 400) INSERT INTO t SELECT "
                                     "printf('%.200c', 'n') FROM n;"
                                     "PRAGMA wal_checkpoint(TRUNCATE);"
                                     "INSERT INTO t VALUES('pending')"));
             });
             // The pages the checkpoint wrote into the file itself.
             std::string bytes = read_file(path);
             // More than three pages of 4096 bytes, so there are pages past the first to spoil.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Starts 100 bytes into the second page and XORs one byte every 997 bytes, so the
             // first page, holding the header, stays as written.
             for (std::size_t at = 4096 + 100; at < bytes.size(); at += 997) {
                 bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
             }
             write_file(path, bytes);
             // A journal kept after its transaction: its header zeroed, not hot.
             write_file(fs::path(path.string() + "-journal"), std::string(512, '\0') + "old");
         },
         {"-wal", "-journal"}},
    };
    // Each case starts from an empty folder and records the spoiled file's and its companions'
    // bytes before opening, to compare with what was put aside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        make_folder();
        c.spoil(file());
        const std::string spoiled = read_file(file());
        std::vector<std::string> companions;
        for (const std::string& part : c.kept) {
            ASSERT_TRUE(fs::exists(file().string() + part)) << part;
            companions.push_back(read_file(file().string() + part));
        }

        OpenedCollection opened = open_collection_file(file(), kNow);
        // The spoiled file is not repaired: a new collection is made and the status says it
        // followed a broken one.
        EXPECT_EQ(opened.status, CollectionStatus::made_after_broken);
        ASSERT_TRUE(opened.db);
        // The put-aside name is built from kNow, and each companion follows it with its own
        // suffix.
        EXPECT_EQ(opened.put_aside.filename().string(),
                  "collection.sqlite3.broken-20261211-144000");
        EXPECT_EQ(read_file(opened.put_aside), spoiled);
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(read_file(opened.put_aside.string() + c.kept[i]), companions[i]) << c.kept[i];
        }
        CollectionStore store(std::move(opened.db));
        EXPECT_TRUE(store.integrity_ok());
        // The new collection starts empty: no last list.
        EXPECT_FALSE(store.load_last_list());
    }
}

TEST_F(CollectionFileTest, AHotJournalLeftByACrashIsRolledBackAndTheCollectionKept) {
    // The collection in rollback mode, as it is until its first change to
    // WAL, holding a save.
    const fs::path source = temp_.path() / "source.sqlite3";
    {
        // open_collection_file makes the source at the current version; its one save is what must
        // survive.
        OpenedCollection opened = open_collection_file(source, kNow);
        ASSERT_TRUE(opened.db);
        CollectionStore store(std::move(opened.db));
        ASSERT_TRUE(store.record_save(
            {.identity = "http://a/1", .folder = "/m", .file_name = "1.mp3", .saved_at = 7}));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &raw), SQLITE_OK);
    const SqliteDb writer(raw);
    // DELETE journal mode and a cache of two pages make the large transaction below spill changed
    // pages into the file before it commits.
    ASSERT_TRUE(execute(writer.get(), "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2"));
    // A transaction too large for the cache writes into the file before it
    // commits; copied now, file and journal are what a crash leaves.
    ASSERT_TRUE(execute(writer.get(),
                        "BEGIN; DELETE FROM saves; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                        "SELECT i + 1 FROM n WHERE i < 300) INSERT INTO tracks(identity, name, "
                        "list_address, first_seen, last_seen) SELECT 'x' || i, "
                        "printf('%.300c', 'n'), '', 0, 0 FROM n"));
    const fs::path journal(file().string() + "-journal");
    make_folder();
    // The copies are taken while the writer's transaction is open: a file holding uncommitted
    // pages and a journal holding their old contents.
    write_file(file(), read_file(source));
    write_file(journal, read_file(source.string() + "-journal"));
    ASSERT_GT(fs::file_size(journal), 0u);
    // Ends the transaction on the source only; the copies under file() are not touched by it.
    execute(writer.get(), "ROLLBACK");

    OpenedCollection opened = open_collection_file(file(), kNow);
    EXPECT_EQ(opened.status, CollectionStatus::opened);
    ASSERT_TRUE(opened.db);
    // Opening rolled the journal back and removed it, rather than treating the file as broken.
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(broken_files(folder()).empty());
    CollectionStore store(std::move(opened.db));
    EXPECT_TRUE(store.integrity_ok());
    const std::vector<std::string> ids = {"http://a/1"};
    // The DELETE FROM saves was undone, so the save is back.
    EXPECT_EQ(store.saves_of(ids)[0], (SavedBefore{"/m", "1.mp3", 7}));
}

TEST_F(CollectionFileTest, ASecondBrokenFileInTheSameSecondGetsANameOfItsOwn) {
    make_folder();
    // Both openings use kNow, so both broken files fall in the same second.
    write_file(file(), "junk one");
    ASSERT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::made_after_broken);
    write_file(file(), "junk two");
    ASSERT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::made_after_broken);
    const auto broken = broken_files(folder());
    // Neither put-aside file replaced the other, and sorted by name the first is the one put aside
    // first.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(read_file(broken[0]), "junk one");
    EXPECT_EQ(read_file(broken[1]), "junk two");
}

TEST_F(CollectionFileTest, ALaterProgramsFileIsLeftUntouched) {
    struct Case {
        const char* what;
        bool pending_wal;
    };
    // Both variants set user_version 99; in the pending one that change lives only in the -wal, so
    // the opener must read the -wal to see it.
    for (const Case c : {Case{"checkpointed", false}, Case{"a commit pending in the wal", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        make_folder();
        const fs::path wal(file().string() + "-wal");
        if (c.pending_wal) {
            write_with_pending_wal(file(), [](sqlite3* db) {
                ASSERT_TRUE(execute(db,
                                    "CREATE TABLE later(x); PRAGMA wal_checkpoint(TRUNCATE);"
                                    "INSERT INTO later VALUES(1); PRAGMA user_version = 99"));
            });
            ASSERT_GT(fs::file_size(wal), 0u);
        } else {
            // Here the program makes the file and the version is raised on its handle, which
            // closes at the end of the branch.
            OpenedCollection opened = open_collection_file(file(), kNow);
            ASSERT_TRUE(execute(opened.db.get(), "PRAGMA user_version = 99"));
        }
        // Bytes of the file and its -wal before opening, to show the opening wrote to neither.
        const std::string before = read_file(file());
        const std::string wal_before = c.pending_wal ? read_file(wal) : std::string();

        const OpenedCollection opened = open_collection_file(file(), kNow);
        // A later version's file gets no handle and nothing is put aside.
        EXPECT_EQ(opened.status, CollectionStatus::too_new);
        EXPECT_FALSE(opened.db);
        EXPECT_EQ(read_file(file()), before);
        if (c.pending_wal) {
            EXPECT_EQ(read_file(wal), wal_before);
        }
        EXPECT_TRUE(broken_files(folder()).empty());
    }
}

TEST_F(CollectionFileTest, NothingAtAnyOfItsNamesBlocksIsFollowedOrIsDeleted) {
    // A path outside the collection's folder, used as a link target so the test can check it was
    // not written.
    const fs::path elsewhere = temp_.path() / "elsewhere";
    enum class Kind { fifo, link_to_file, link_to_fifo, link_to_nowhere, folder, other_users };
    struct Plant {
        const char* what;
        Kind kind;
    };
    const Plant plants[] = {
        {"fifo", Kind::fifo},
        {"link to a file", Kind::link_to_file},
        {"link to a fifo", Kind::link_to_fifo},
        {"link to nowhere", Kind::link_to_nowhere},
        {"folder", Kind::folder},
        {"another user's file", Kind::other_users},
    };
    // Each planted thing is tried at the main file's name and at each companion's.
    for (const std::string part : {"", "-wal", "-shm", "-journal"}) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE("at \"" + part + "\": " + plant.what);
            if (plant.kind == Kind::other_users && ::geteuid() != 0) {
                continue;  // only root can give a file away
            }
            fs::remove_all(folder());
            fs::remove_all(elsewhere);
            make_folder();
            // The user's collection, holding a save, with the thing beside it
            // or in its place.
            {
                // Each round first makes the user's collection with one save.
                OpenedCollection opened = open_collection_file(file(), kNow);
                ASSERT_TRUE(opened.db);
                CollectionStore store(std::move(opened.db));
                ASSERT_TRUE(store.record_save(
                    {.identity = "http://a/1", .folder = "/m", .file_name = "1.mp3"}));
            }
            const fs::path at(file().string() + part);
            // For the main name the real file and all companions are removed so the plant stands
            // alone; for a companion name the plant sits beside the intact collection.
            if (part.empty()) {
                for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
                    fs::remove(file().string() + companion);
                }
            }
            switch (plant.kind) {
                case Kind::fifo:
                    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                    break;
                case Kind::link_to_file:
                    write_file(elsewhere, "someone else's");
                    fs::create_symlink(elsewhere, at);
                    break;
                case Kind::link_to_fifo:
                    ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);
                    fs::create_symlink(elsewhere, at);
                    break;
                case Kind::link_to_nowhere:
                    fs::create_symlink(temp_.path() / "missing", at);
                    break;
                case Kind::folder:
                    fs::create_directory(at);
                    break;
                case Kind::other_users:
                    write_file(at, "someone else's");
                    // Gives the file an owner that is not the running user.
                    ASSERT_EQ(::chown(at.c_str(), 4242, 4242), 0);
                    break;
            }
            struct stat planted {};
            // Records inode and mode before opening, to show later that the thing was moved rather
            // than copied, deleted or followed.
            ASSERT_EQ(::lstat(at.c_str(), &planted), 0);

            // Run through the bounded child, since a FIFO at any of the names could block the
            // opening.
            EXPECT_EQ(open_within_bound(file()), CollectionStatus::made_after_broken);
            // A new collection in its place; the thing moved beside it as it was.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
            const fs::path aside(folder() / ("collection.sqlite3.broken-20261211-144000" + part));
            struct stat moved {};
            ASSERT_EQ(::lstat(aside.c_str(), &moved), 0);
            // Same inode and mode as planted: the thing itself was renamed aside, link or FIFO
            // included, with the companion's suffix kept.
            EXPECT_EQ(moved.st_ino, planted.st_ino);
            EXPECT_EQ(moved.st_mode, planted.st_mode);
            if (plant.kind == Kind::link_to_file) {
                // The link's target still holds its old bytes.
                EXPECT_EQ(read_file(elsewhere), "someone else's");
            }
            // Only a companion plant leaves the saved collection at the main name to go aside too;
            // the main-name rounds removed it first.
            if (!part.empty()) {
                // The user's saves went aside with it, whole.
                EXPECT_GT(fs::file_size(folder() / "collection.sqlite3.broken-20261211-144000"),
                          0u);
            }
        }
    }
}

TEST_F(CollectionFileTest, NoFolderMeansNoCollectionAndNoFailure) {
    // The data folder is a file: nothing can be made under it.
    write_file(temp_.path() / "share", "a file");
    EXPECT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::unavailable);
    // An empty path also yields unavailable rather than a failure.
    EXPECT_EQ(open_collection_file(fs::path(), kNow).status, CollectionStatus::unavailable);
}

}  // namespace
}  // namespace vx
