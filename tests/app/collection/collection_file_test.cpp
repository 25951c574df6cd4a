// The collection's file as a user's machine may hold it: new, of the first
// version, broken, of a later program, or something else at its name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/collection/collection_file.h"
#include "app/collection/collection_schema.h"
#include "app/collection/collection_store.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1'797'000'000;  // 2026-12-11 14:40:00 UTC

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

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
    std::sort(found.begin(), found.end());
    return found;
}

class CollectionFileTest : public ::testing::Test {
  protected:
    fs::path folder() const { return temp_.path() / "share" / "vellumix"; }
    fs::path file() const { return folder() / "collection.sqlite3"; }
    void make_folder() const { fs::create_directories(folder()); }

    testing::TempFolder temp_;
};

TEST(CollectionFilePath, FollowsTheDataHomeRule) {
    EXPECT_EQ(collection_file_path("/data", "/home/u", kCollectionFileName),
              fs::path("/data/vellumix/collection.sqlite3"));
    EXPECT_EQ(collection_file_path("", "/home/u", kCollectionFileName),
              fs::path("/home/u/.local/share/vellumix/collection.sqlite3"));
    EXPECT_EQ(collection_file_path("relative", "/home/u", kCollectionFileName),
              fs::path("/home/u/.local/share/vellumix/collection.sqlite3"));
    EXPECT_TRUE(collection_file_path("", "", kCollectionFileName).empty());
    // The demo's tracks go to a file of their own.
    EXPECT_NE(collection_file_path("/data", "", kDemoCollectionFileName),
              collection_file_path("/data", "", kCollectionFileName));
}

TEST_F(CollectionFileTest, ANewFileIsPrivateAtTheCurrentVersion) {
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);
    EXPECT_TRUE(
        store.record_save({.identity = "http://a/1", .folder = "/m", .file_name = "1.mp3"}));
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
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);

    const std::vector<std::string> ids = {"http://a/1"};
    EXPECT_EQ(store.saves_of(ids)[0], (SavedBefore{"/music", "one.mp3", 7}));
    const auto list = store.load_last_list();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->address, "http://a/list");
    ASSERT_EQ(list->rows.size(), 1u);
    EXPECT_EQ(list->rows[0].file_name, "one.mp3");
    EXPECT_FALSE(list->rows[0].marked);

    // The list of version 1 counts as visited once: a track it did not hold is new.
    const std::vector<SeenTrack> seen = {{"http://a/1", "one"}, {"http://a/2", "two"}};
    const auto visit = store.record_visit("http://a/list", seen, kNow);
    ASSERT_TRUE(visit);
    EXPECT_EQ(visit->new_tracks, 1);
    EXPECT_EQ(visit->marked, (std::vector<bool>{false, true}));
}

TEST_F(CollectionFileTest, AVersionThreeFileGainsTheLatestSaveIndex) {
    // A file of version 3: today's tables without the index, holding a save.
    {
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
        ASSERT_TRUE(execute(db.get(), "DROP INDEX saves_latest; PRAGMA user_version = 3"));
    }
    OpenedCollection opened = open_collection_file(file(), kNow);
    ASSERT_EQ(opened.status, CollectionStatus::opened);
    Statement index(opened.db.get(),
                    "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = "
                    "'saves_latest'");
    ASSERT_EQ(index.step(), SQLITE_ROW);
    EXPECT_EQ(index.integer(0), 1);
    index = Statement();
    CollectionStore store(std::move(opened.db));
    EXPECT_EQ(store.version(), kCollectionVersion);
    const std::vector<std::string> ids = {"http://a/1"};
    EXPECT_EQ(store.saves_of(ids)[0], (SavedBefore{"/m", "1.mp3", 7}));
}

TEST_F(CollectionFileTest, ABrokenFileIsPutAsideWithItsWalAndShm) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        // SQLite itself ends an empty -wal of a file it could read.
        bool wal_left = true;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& path) { write_file(path, std::string(5000, 'x')); }},
        {"pages overwritten",
         [](const fs::path& path) {
             {
                 OpenedCollection opened = open_collection_file(path, kNow);
                 CollectionStore store(std::move(opened.db));
                 StoredList list{"http://a/list", {}};
                 for (int i = 0; i < 400; ++i) {
                     list.rows.push_back(
                         {.name = std::string(200, 'n'), .link = "/" + std::to_string(i)});
                 }
                 ASSERT_TRUE(store.replace_last_list(list));
             }
             // Checkpointed on close: the pages are in the file itself.
             std::string bytes = read_file(path);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             for (std::size_t at = 4096 + 100; at < bytes.size(); at += 997) {
                 bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
             }
             write_file(path, bytes);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        make_folder();
        c.spoil(file());
        write_file(fs::path(file().string() + "-wal"), "");
        const std::string spoiled = read_file(file());

        OpenedCollection opened = open_collection_file(file(), kNow);
        EXPECT_EQ(opened.status, CollectionStatus::made_after_broken);
        ASSERT_TRUE(opened.db);
        EXPECT_EQ(opened.put_aside.filename().string(),
                  "collection.sqlite3.broken-20261211-144000");
        EXPECT_EQ(read_file(opened.put_aside), spoiled);
        if (c.wal_left) {
            EXPECT_TRUE(fs::exists(fs::path(opened.put_aside.string() + "-wal")));
        }
        CollectionStore store(std::move(opened.db));
        EXPECT_TRUE(store.integrity_ok());
        EXPECT_FALSE(store.load_last_list());
    }
}

TEST_F(CollectionFileTest, ASecondBrokenFileInTheSameSecondGetsANameOfItsOwn) {
    make_folder();
    write_file(file(), "junk one");
    ASSERT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::made_after_broken);
    write_file(file(), "junk two");
    ASSERT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::made_after_broken);
    const auto broken = broken_files(folder());
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(read_file(broken[0]), "junk one");
    EXPECT_EQ(read_file(broken[1]), "junk two");
}

TEST_F(CollectionFileTest, ALaterProgramsFileIsLeftUntouched) {
    {
        OpenedCollection opened = open_collection_file(file(), kNow);
        ASSERT_TRUE(execute(opened.db.get(), "PRAGMA user_version = 99"));
    }
    const std::string before = read_file(file());
    const OpenedCollection opened = open_collection_file(file(), kNow);
    EXPECT_EQ(opened.status, CollectionStatus::too_new);
    EXPECT_FALSE(opened.db);
    EXPECT_EQ(read_file(file()), before);
    EXPECT_TRUE(broken_files(folder()).empty());
}

TEST_F(CollectionFileTest, ALinkAFifoOrAFolderAtThePathIsNeverFollowed) {
    const fs::path elsewhere = temp_.path() / "elsewhere.sqlite3";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link to a file",
         [&] {
             write_file(elsewhere, "someone else's");
             fs::create_symlink(elsewhere, file());
         }},
        {"link to nowhere", [&] { fs::create_symlink(temp_.path() / "missing", file()); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directory(file()); }},
        {"link at the wal",
         [&] {
             write_file(elsewhere, "someone else's");
             fs::create_symlink(elsewhere, fs::path(file().string() + "-wal"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::remove(elsewhere);
        make_folder();
        c.plant();
        OpenedCollection opened = open_collection_file(file(), kNow);
        EXPECT_EQ(opened.status, CollectionStatus::made_after_broken);
        ASSERT_TRUE(opened.db);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(read_file(elsewhere), "someone else's");
        }
        EXPECT_FALSE(broken_files(folder()).empty());
    }
}

TEST_F(CollectionFileTest, NoFolderMeansNoCollectionAndNoFailure) {
    // The data folder is a file: nothing can be made under it.
    write_file(temp_.path() / "share", "a file");
    EXPECT_EQ(open_collection_file(file(), kNow).status, CollectionStatus::unavailable);
    EXPECT_EQ(open_collection_file(fs::path(), kNow).status, CollectionStatus::unavailable);
}

}  // namespace
}  // namespace vx
