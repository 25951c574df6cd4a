// The choice between the portable and the installed folders, and the making
// of the installed ones.

#include "app/core/program_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
    const char* what;
    bool writable;
    const char* music;
    const char* home;
    const char* xdg_data_home;
    bool installed;
    const char* program_dir;
    const char* skin_dir;
};

class ChooseProgramFolders : public ::testing::TestWithParam<FolderCase> {};

// Builds the facts with one fixed executable folder, so every case that stays portable, or has no
// usable home, expects exactly that folder back as the program folder.
TEST_P(ChooseProgramFolders, FollowsTheModeAndTheUsersFolders) {
    const FolderCase& c = GetParam();
    FolderFacts facts;
    facts.executable_dir = "/opt/vellumix/bin";
    facts.executable_dir_writable = c.writable;
    facts.music_location = c.music;
    facts.home = c.home;
    facts.xdg_data_home = c.xdg_data_home;

    const ProgramFolders folders = choose_program_folders(facts);

    EXPECT_EQ(folders.installed, c.installed);
    EXPECT_EQ(folders.program_dir, fs::path(c.program_dir));
    EXPECT_EQ(folders.skin_dir, fs::path(c.skin_dir));
}

// The cases, traced: a writable executable folder is portable whatever else is set. An unwritable
// one is installed, with the program folder under the music folder and the skin folder under the
// data home. An empty or relative music folder or data home falls back to Music and .local/share
// under the home. A relative home counts as none. With no home and no absolute music folder, the
// program folder stays the executable folder and the skin folder is empty. An absolute music
// folder and data home need no home at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseProgramFolders,
    ::testing::Values(
        FolderCase{"writable folder: portable, whatever the desktop says", true, "/home/u/Tunes",
                   "/home/u", "/home/u/data", false, "/opt/vellumix/bin", ""},
        FolderCase{"unwritable: the music folder and the data home", false, "/home/u/Tunes",
                   "/home/u", "/home/u/data", true, "/home/u/Tunes/Vellumix",
                   "/home/u/data/vellumix"},
        FolderCase{"no music folder: ~/Music; no data home: ~/.local/share", false, "", "/home/u",
                   "", true, "/home/u/Music/Vellumix", "/home/u/.local/share/vellumix"},
        FolderCase{"relative music folder and data home count as none", false, "Tunes", "/home/u",
                   "data", true, "/home/u/Music/Vellumix", "/home/u/.local/share/vellumix"},
        FolderCase{"no home at all: the tracks stay, the skin keeps its place", false, "", "", "",
                   true, "/opt/vellumix/bin", ""},
        FolderCase{"relative home counts as none", false, "", "home/u", "", true,
                   "/opt/vellumix/bin", ""},
        FolderCase{"no home but absolute music folder and data home", false, "/srv/music", "",
                   "/srv/data", true, "/srv/music/Vellumix", "/srv/data/vellumix"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
        // Each case is named by its index because test names may hold only letters, digits and
        // underscores, which the case descriptions do not.
        return "case" + std::to_string(info.index);
    });

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails. A folder
// that was never made therefore matches no expected mode.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CreateProgramFolders : public ::testing::Test {
  protected:
    // Fixes the umask at 022 so the modes checked below do not depend on the umask of whoever runs
    // the tests. TearDown puts the earlier mask back.
    void SetUp() override {
        ASSERT_FALSE(base_.path().empty());
        old_mask_ = ::umask(022);
    }
    void TearDown() override { ::umask(old_mask_); }

    // Lays out the installed folders the way the fallback cases do, but under the temporary
    // folder, so no test touches the real home.
    ProgramFolders installed_under(const fs::path& root) const {
        ProgramFolders folders;
        folders.installed = true;
        folders.program_dir = root / "Music" / "Vellumix";
        folders.skin_dir = root / ".local" / "share" / "vellumix";
        return folders;
    }

    testing::TempFolder base_;
    mode_t old_mask_ = 0;
};

// The program folder must come out 0755 and the skin folder 0700 under the fixed umask. The second
// call must neither fail on the folders that now exist nor loosen the private one.
TEST_F(CreateProgramFolders, MakesTheMusicFolderOpenAndTheDataFolderPrivate) {
    const ProgramFolders folders = installed_under(base_.path());
    ASSERT_TRUE(create_program_folders(folders).ok);
    EXPECT_EQ(mode_of(folders.program_dir), 0755u);
    EXPECT_EQ(mode_of(folders.skin_dir), 0700u);
    // Running again is no failure and changes nothing.
    ASSERT_TRUE(create_program_folders(folders).ok);
    EXPECT_EQ(mode_of(folders.skin_dir), 0700u);
}

TEST_F(CreateProgramFolders, LeavesExistingFoldersAsTheirOwnerMadeThem) {
    const ProgramFolders folders = installed_under(base_.path());
    fs::create_directories(folders.program_dir);
    // 0750 differs from the 0755 a new program folder gets, so the test can tell whether the call
    // reset the mode.
    fs::permissions(folders.program_dir, static_cast<fs::perms>(0750));
    ASSERT_TRUE(create_program_folders(folders).ok);
    EXPECT_EQ(mode_of(folders.program_dir), 0750u);
}

// A plain file sits where the program folder should go. The call must fail, name the folder in its
// reason, and leave the file's four bytes ("mine") in place.
TEST_F(CreateProgramFolders, AFileInTheWayIsAFailureThatKeepsTheFile) {
    const ProgramFolders folders = installed_under(base_.path());
    fs::create_directories(base_.path() / "Music");
    // The temporary stream writes and closes at the end of this statement, so the file is complete
    // before the call.
    std::ofstream(folders.program_dir) << "mine";
    const Outcome made = create_program_folders(folders);
    EXPECT_FALSE(made.ok);
    EXPECT_NE(made.reason.find("Vellumix"), std::string::npos);
    EXPECT_EQ(fs::file_size(folders.program_dir), 4u);
}

// Only the program folder is set here and installed is not set to true. The call reports success
// and creates nothing.
TEST_F(CreateProgramFolders, PortableFoldersAreLeftAlone) {
    ProgramFolders folders;
    folders.program_dir = base_.path() / "not-made";
    EXPECT_TRUE(create_program_folders(folders).ok);
    EXPECT_FALSE(fs::exists(folders.program_dir));
}

// The temporary folder counts as writable. A path that does not exist counts as not writable,
// rather than as a place that could be created.
TEST(FolderIsWritable, AMissingFolderIsNot) {
    const testing::TempFolder base;
    EXPECT_TRUE(folder_is_writable(base.path()));
    EXPECT_FALSE(folder_is_writable(base.path() / "missing"));
}

}  // namespace
}  // namespace vx
