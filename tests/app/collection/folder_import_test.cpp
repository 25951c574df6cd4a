// What an import of a folder matches: a file's own record of its origin only
// on a file of the user's alone, else a name exactly one known track's file
// would get, and nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/folder_import.h"
#include "download/origin_attributes.h"
#include "tests/support/temp_folder.h"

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

    // A file in the folder with `mode`, recording `asked` as its origin when not empty.
    void put(const std::string& name, mode_t mode, const std::string& asked = {}) {
        const fs::path path = folder() / name;
        std::ofstream(path) << name;
        ::chmod(path.c_str(), mode);
        if (!asked.empty()) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_TRUE(
                record_track_origin(fd, asked, asked, TrackValidator{ValidatorKind::etag, "\"v\""})
                    .ok);
            ::close(fd);
        }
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
    const std::vector<SeenTrack> seen = {{"s/1", "Alpha"}, {"s/2", "Beta"}, {"s/3", "Beta"},
                                         {"s/4", "A:B"},   {"s/5", "A?B"},  {"s/6", "Saved"}};
    ASSERT_TRUE(store_->record_visit("L", seen, 2000));
    ASSERT_TRUE(store_->record_save(TrackSave{.identity = "s/6",
                                              .name = "Saved",
                                              .folder = "/elsewhere",
                                              .file_name = "Saved.mp3",
                                              .size = 1,
                                              .validator = {},
                                              .saved_at = 2000,
                                              .mp3_address = "http://media/6.mp3"}));
    put("Alpha.mp3", 0644);
    put("Beta.mp3", 0644);
    put("A_B.mp3", 0644);
    put("own.mp3", 0644, "http://media/6.mp3");
    // Anyone could have written these attributes: they are not believed.
    put("planted.mp3", 0666, "http://media/6.mp3");
    put("unknown.mp3", 0644, "http://media/99.mp3");
    put("notes.txt", 0644);

    const std::optional<ImportCount> count = import();
    ASSERT_TRUE(count);
    EXPECT_EQ(count->by_origin, 1);
    EXPECT_EQ(count->by_name, 1);
    EXPECT_EQ(count->unrecognised, 4);
    EXPECT_EQ(import_summary(*count), "导入 6 首：按来源 1，按文件名 1，未识别 4");

    const std::vector<std::string> identities = {"s/1", "s/2", "s/3", "s/4", "s/5", "s/6"};
    const auto saves = store_->saves_of(identities);
    ASSERT_TRUE(saves[0]);
    EXPECT_EQ(saves[0]->folder, folder().string());
    EXPECT_EQ(saves[0]->file_name, "Alpha.mp3");
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_FALSE(saves[i]) << identities[i];
    }
    ASSERT_TRUE(saves[5]);
    EXPECT_EQ(saves[5]->file_name, "own.mp3");

    // Importing again records the same saves again, no more.
    const std::optional<ImportCount> again = import();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->by_origin + again->by_name, 2);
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
