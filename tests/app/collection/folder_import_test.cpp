// What an import of a folder matches: a file's own record of its origin only
// on a file of the user's alone, else a name exactly one known track's file
// would get, and nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/folder_import.h"
#include "download/origin_attributes.h"
#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class FolderImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenedCollection opened = open_collection_file(temp_.path() / "c" / "c.sqlite3", 1000);
        ASSERT_EQ(opened.status, CollectionStatus::opened);
        store_.emplace(std::move(opened.db));
        fs::create_directories(folder());
    }
    fs::path folder() const { return temp_.path() / "tracks"; }

    // A file of audio in the folder with `mode`, recording `asked` (and
    // `origin`, else `asked`, as where it finally came from) when not empty.
    void put(const std::string& name, mode_t mode, const std::string& asked = {},
             const std::string& origin = {}) {
        put_bytes(name, test::mp3_body(test::kSmallestMp3Body, 7), mode);
        if (!asked.empty()) {
            const UniqueFd fd(::open((folder() / name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_TRUE(fd);
            EXPECT_EQ(record_track_origin(fd.get(), origin.empty() ? asked : origin, asked,
                                          TrackValidator{ValidatorKind::etag, "\"v\""}),
                      0);
        }
    }
    void put_bytes(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        const fs::path path = folder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }

    std::optional<ImportCount> import() {
        std::vector<ImportFolder> folders;
        ImportFolderOpening opening = open_import_folder(folder());
        EXPECT_TRUE(opening.folder);
        folders.push_back(std::move(*opening.folder));
        return import_folders(*store_, folders, 3000);
    }

    testing::TempFolder temp_;
    std::optional<CollectionStore> store_;
};

TEST_F(FolderImportTest, MatchesByTrustedOriginElseByAnUnsharedFileName) {
    // "A:B" and "A?B" both become the file name "A_B.mp3"; "Beta" is two tracks.
    const std::vector<SeenTrack> seen = {{"s/1", "Alpha"}, {"s/2", "Beta"},  {"s/3", "Beta"},
                                         {"s/4", "A:B"},   {"s/5", "A?B"},   {"s/6", "Saved"},
                                         {"s/7", "Seen"},  {"s/8", "Moved"}, {"s/9", "Empty"},
                                         {"s/10", "Text"}, {"s/11", "Twin"}, {"s/12", "Twin 2"}};
    ASSERT_TRUE(store_->record_visit("L", seen, 2000));
    ASSERT_TRUE(store_->record_save(TrackSave{.identity = "s/6",
                                              .name = "Saved",
                                              .folder = "/elsewhere",
                                              .file_name = "Saved.mp3",
                                              .size = 1,
                                              .validator = {},
                                              .saved_at = 2000,
                                              .mp3_address = "http://media/6.mp3"}));
    // Resolved, never saved; two rows whose pages gave one address.
    const std::vector<TrackAddress> resolved = {{"http://media/7.mp3", "s/7"},
                                                {"http://media/8.mp3", "s/8"},
                                                {"http://media/11.mp3", "s/11"},
                                                {"http://media/11.mp3", "s/12"},
                                                {"http://media/99.mp3", "s/unseen"}};
    ASSERT_TRUE(store_->learn_addresses(resolved));
    put("Alpha.mp3", 0644);
    put("Beta.mp3", 0644);
    put("A_B.mp3", 0644);
    put("own.mp3", 0644, "http://media/6.mp3");
    put("seen.mp3", 0644, "http://media/7.mp3");
    // Asked at an address the collection never learned, redirected to one it knows.
    put("moved.mp3", 0644, "http://old/8.mp3", "http://media/8.mp3");
    put("twin.mp3", 0644, "http://media/11.mp3");
    // Anyone could have written these attributes: they are not believed.
    put("planted.mp3", 0666, "http://media/6.mp3");
    put("unknown.mp3", 0644, "http://media/99.mp3");
    put("notes.txt", 0644);
    // Named as known tracks, but holding no audio.
    put_bytes("Empty.mp3", "");
    put_bytes("Text.mp3", std::string(4096, 'x'));

    // Read as it is, the file would be marked as read: its access time is
    // older than its last change.
    const struct timespec times[2] = {{.tv_sec = 1000, .tv_nsec = 0},
                                      {.tv_sec = 0, .tv_nsec = UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder() / "own.mp3").c_str(), times, 0), 0);

    const std::optional<ImportCount> count = import();
    ASSERT_TRUE(count);
    struct stat own {};
    ASSERT_EQ(::stat((folder() / "own.mp3").c_str(), &own), 0);
    EXPECT_EQ(own.st_atim.tv_sec, 1000);
    EXPECT_EQ(count->by_origin, 4);
    EXPECT_EQ(count->by_name, 1);
    EXPECT_EQ(count->unrecognised, 6);

    std::vector<std::string> identities;
    for (const SeenTrack& track : seen) {
        identities.push_back(track.identity);
    }
    const std::vector<std::string> file_names = {"Alpha.mp3", "",        "",         "",
                                                 "",          "own.mp3", "seen.mp3", "moved.mp3",
                                                 "",          "",        "twin.mp3", "twin.mp3"};
    const auto saves = store_->saves_of(identities);
    for (std::size_t i = 0; i < identities.size(); ++i) {
        ASSERT_EQ(saves[i].has_value(), !file_names[i].empty()) << identities[i];
        if (saves[i]) {
            EXPECT_EQ(saves[i]->folder, folder().string()) << identities[i];
            EXPECT_EQ(saves[i]->file_name, file_names[i]) << identities[i];
        }
    }
    // A file redirected to a known address teaches the address it asked.
    const auto addresses = store_->track_addresses();
    ASSERT_TRUE(addresses);
    EXPECT_TRUE(std::any_of(addresses->begin(), addresses->end(), [](const TrackAddress& known) {
        return known.identity == "s/8" && known.mp3_address == "http://old/8.mp3";
    }));

    // Importing again records the same saves again, no more.
    const std::optional<ImportCount> again = import();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->by_origin + again->by_name, 5);
}

TEST_F(FolderImportTest, AFolderThatCannotBeOpenedIsRefused) {
    std::ofstream(temp_.path() / "plain") << "x";
    for (const fs::path& bad : {temp_.path() / "missing", temp_.path() / "plain"}) {
        const ImportFolderOpening opening = open_import_folder(bad);
        EXPECT_FALSE(opening.folder) << bad;
        EXPECT_NE(opening.error, 0) << bad;
    }
}

}  // namespace
}  // namespace vx
