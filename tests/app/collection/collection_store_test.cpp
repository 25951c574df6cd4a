// What the collection records and gives back: visits and their new marks,
// saves, and the last list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

class CollectionStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenedCollection opened = open_collection_file(temp_.path() / "c" / "c.sqlite3", 1000);
        ASSERT_EQ(opened.status, CollectionStatus::opened);
        store_.emplace(std::move(opened.db));
    }
    CollectionStore& store() { return *store_; }

    // A visit of `list` showing tracks named by letters.
    std::vector<bool> visit(const std::string& list, const std::string& letters,
                            int* new_tracks = nullptr) {
        std::vector<SeenTrack> seen;
        for (const char letter : letters) {
            seen.push_back({"http://site/" + std::string(1, letter), std::string(1, letter)});
        }
        const auto found = store().record_visit(list, seen, 2000);
        EXPECT_TRUE(found);
        if (new_tracks != nullptr && found) {
            *new_tracks = found->new_tracks;
        }
        return found ? found->marked : std::vector<bool>{};
    }

    testing::TempFolder temp_;
    std::optional<CollectionStore> store_;
};

using Marks = std::vector<bool>;

TEST_F(CollectionStoreTest, NewMarksOverVisits) {
    int fresh = -1;
    // The first visit of a list marks nothing.
    EXPECT_EQ(visit("L", "ab", &fresh), (Marks{false, false}));
    EXPECT_EQ(fresh, 0);
    // Tracks never seen until this visit are new.
    EXPECT_EQ(visit("L", "cab", &fresh), (Marks{true, false, false}));
    EXPECT_EQ(fresh, 1);
    // The marks stay while no visit finds new tracks...
    EXPECT_EQ(visit("L", "abc", &fresh), (Marks{false, false, true}));
    EXPECT_EQ(fresh, 0);
    // ...until one does.
    EXPECT_EQ(visit("L", "abcd", &fresh), (Marks{false, false, false, true}));
    EXPECT_EQ(fresh, 1);
}

TEST_F(CollectionStoreTest, ATrackSeenInAnotherListIsNotNewHere) {
    visit("L", "a");
    visit("M", "b");
    int fresh = -1;
    EXPECT_EQ(visit("L", "ab", &fresh), (Marks{false, false}));
    EXPECT_EQ(fresh, 0);
    // A list's first visit marks nothing, even where its tracks are new to all.
    EXPECT_EQ(visit("N", "xyz", &fresh), (Marks{false, false, false}));
    // A track listed twice is one new track, marked where it stands.
    EXPECT_EQ(visit("N", "xqqz", &fresh), (Marks{false, true, true, false}));
    EXPECT_EQ(fresh, 1);
}

TEST_F(CollectionStoreTest, ASaveToTheSamePlaceIsUpdatedAndAnotherPlaceAdded) {
    TrackSave save{.identity = "http://site/a",
                   .name = "a",
                   .folder = "/music",
                   .file_name = "a.mp3",
                   .size = 10,
                   .validator = "etag:\"1\"",
                   .saved_at = 100,
                   .mp3_address = "http://media/1.mp3"};
    ASSERT_TRUE(store().record_save(save));
    save.saved_at = 200;  // an unchanged answer, later
    ASSERT_TRUE(store().record_save(save));
    const std::vector<std::string> ids = {"http://site/a", "http://site/b"};
    auto saves = store().saves_of(ids);
    EXPECT_EQ(saves[0], (SavedBefore{"/music", "a.mp3", 200}));
    EXPECT_FALSE(saves[1]);

    save.folder = "/elsewhere";
    save.saved_at = 300;
    ASSERT_TRUE(store().record_save(save));
    saves = store().saves_of(ids);
    EXPECT_EQ(saves[0], (SavedBefore{"/elsewhere", "a.mp3", 300}));

    // Two saves in all: the unchanged answer added none.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((temp_.path() / "c" / "c.sqlite3").c_str(), &raw), SQLITE_OK);
    const SqliteDb reader(raw);
    Statement count(reader.get(), "SELECT count(*) FROM saves");
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(count.integer(0), 2);
}

TEST_F(CollectionStoreTest, AVisitSaysWhereEachRowsTrackWasSavedLast) {
    const auto save = [&](const std::string& identity, const std::string& folder, std::int64_t at) {
        ASSERT_TRUE(store().record_save({.identity = identity,
                                         .name = "n",
                                         .folder = folder,
                                         .file_name = "f.mp3",
                                         .saved_at = at}));
    };
    save("http://site/a", "/old", 100);
    save("http://site/a", "/new", 300);
    save("http://site/c", "/c", 200);
    // Saved before any list showed them, listed twice, never saved.
    const std::vector<SeenTrack> seen = {{"http://site/a", "a"},
                                         {"http://site/b", "b"},
                                         {"http://site/c", "c"},
                                         {"http://site/a", "a"}};
    const auto visit = store().record_visit("L", seen, 2000);
    ASSERT_TRUE(visit);
    ASSERT_EQ(visit->saves.size(), seen.size());
    EXPECT_EQ(visit->saves[0], (SavedBefore{"/new", "f.mp3", 300}));
    EXPECT_FALSE(visit->saves[1]);
    EXPECT_EQ(visit->saves[2], (SavedBefore{"/c", "f.mp3", 200}));
    EXPECT_EQ(visit->saves[3], visit->saves[0]);
    // The same as the lookup a restored list makes.
    std::vector<std::string> identities;
    for (const SeenTrack& track : seen) {
        identities.push_back(track.identity);
    }
    EXPECT_EQ(store().saves_of(identities), visit->saves);
}

TEST_F(CollectionStoreTest, OnlyTheLastListIsKept) {
    StoredList first{"http://site/list1", {}};
    for (int i = 0; i < 5; ++i) {
        first.rows.push_back({.name = "n" + std::to_string(i), .link = "/" + std::to_string(i)});
    }
    ASSERT_TRUE(store().replace_last_list(first));
    StoredRow changed = first.rows[3];
    changed.state = 5;
    changed.received = 22;
    changed.total = 100;
    ASSERT_TRUE(store().update_last_list(std::vector<ChangedRow>{{3, changed}}));
    auto loaded = store().load_last_list();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rows.size(), 5u);
    EXPECT_EQ(loaded->rows[3], changed);
    EXPECT_EQ(loaded->rows[4], first.rows[4]);

    const StoredList second{"http://site/list2", {{.name = "only", .link = "/x", .marked = true}}};
    ASSERT_TRUE(store().replace_last_list(second));
    loaded = store().load_last_list();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->address, "http://site/list2");
    EXPECT_EQ(loaded->rows, second.rows);
}

TEST_F(CollectionStoreTest, TextsKeepTheirBytes) {
    // Code page 936 bytes, a zero byte among them, are kept as they are.
    const std::string name("\xCE\xE8\xC7\xFA\0x", 6);
    const StoredList list{"http://site/\xC1\xD0", {{.name = name, .link = "/1"}}};
    ASSERT_TRUE(store().replace_last_list(list));
    const auto loaded = store().load_last_list();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->address, list.address);
    EXPECT_EQ(loaded->rows[0].name, name);
}

}  // namespace
}  // namespace vx
