// The claim on a download folder that a window and a sync both take: one
// holder at a time, one lock for two spellings of a folder, and nothing
// planted at the lock's name followed or able to lock the user out.

#include "app/core/places/folder_claim.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using Result = FolderClaim::Result;

class FolderClaimTest : public ::testing::Test {
  protected:
    fs::path locks() const { return root.path() / "data" / "locks"; }
    fs::path tracks() const { return root.path() / "tracks"; }

    testing::TempFolder root;
};

TEST_F(FolderClaimTest, OneHolderAtATimeForEverySpellingOfTheFolder) {
    fs::create_directories(tracks());
    auto first = std::make_unique<FolderClaim>(locks(), tracks());
    ASSERT_EQ(first->result(), Result::taken);
    EXPECT_EQ(fs::status(locks()).permissions(), fs::perms::owner_all);

    EXPECT_EQ(FolderClaim(locks(), root.path() / "." / "tracks" / "").result(), Result::held);
    EXPECT_EQ(FolderClaim(locks(), root.path() / "elsewhere").result(), Result::taken);

    first.reset();  // the window closed, or the sync ended
    EXPECT_EQ(FolderClaim(locks(), tracks()).result(), Result::taken);
}

TEST_F(FolderClaimTest, APlantedLockFileIsNeitherFollowedNorObeyed) {
    fs::create_directories(locks());
    const fs::path lock = FolderClaim::lock_path(locks(), tracks());
    const fs::path target = root.path() / "target";
    std::ofstream(target) << "kept";
    fs::create_symlink(target, lock);
    EXPECT_EQ(FolderClaim(locks(), tracks()).result(), Result::unchecked);
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept");

    fs::remove(lock);
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_EQ(FolderClaim(locks(), tracks()).result(), Result::unchecked);
}

TEST_F(FolderClaimTest, NoDataFolderLeavesTheFolderUnchecked) {
    EXPECT_EQ(FolderClaim(fs::path(), tracks()).result(), Result::unchecked);
    EXPECT_EQ(FolderClaim("relative/locks", tracks()).result(), Result::unchecked);
    EXPECT_TRUE(locks_dir_of(fs::path()).empty());
}

}  // namespace
}  // namespace vx
