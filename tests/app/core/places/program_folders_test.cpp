// The choice between the portable and the installed folders, and the making
// of the installed ones.

#include "app/core/places/program_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// One scenario for choose_program_folders: the facts it is given, and the installed flag, program
// folder and skin folder it must choose.
struct FolderCase {
    const char* what;
    const char* executable_dir;
    bool writable;
    const char* music;
    const char* home;
    const char* xdg_data_home;
    bool installed;
    const char* program_dir;
    const char* skin_dir;
};

class ChooseProgramFolders : public ::testing::TestWithParam<FolderCase> {};

// The executable folder passes through unchanged, and the data folder must equal per_user_data_dir
// for the same data home and home in every mode.
TEST_P(ChooseProgramFolders, FollowsTheModeAndTheUsersFolders) {
    const FolderCase& c = GetParam();
    FolderFacts facts;
    facts.executable_dir = c.executable_dir;
    facts.executable_dir_writable = c.writable;
    facts.music_location = c.music;
    facts.home = c.home;
    facts.xdg_data_home = c.xdg_data_home;

    const ProgramFolders folders = choose_program_folders(facts);

    EXPECT_EQ(folders.installed, c.installed);
    EXPECT_EQ(folders.program_dir, fs::path(c.program_dir));
    EXPECT_EQ(folders.skin_dir, fs::path(c.skin_dir));
    EXPECT_EQ(folders.executable_dir, fs::path(c.executable_dir));
    EXPECT_EQ(folders.data_dir, per_user_data_dir(c.xdg_data_home, c.home));
}

// Worked from the cases: a writable executable folder makes the copy portable, with the program
// folder the executable folder itself and no skin folder. Otherwise the program folder goes under
// the music folder, else home/Music, and the skin folder under the data home, else
// home/.local/share, a relative path counting as absent; with neither an absolute home nor an
// absolute music folder the program folder stays the executable folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseProgramFolders,
    ::testing::Values(FolderCase{"writable folder: portable, whatever the desktop says",
                                 "/home/u/vx", true, "/home/u/Tunes", "/home/u", "/home/u/data",
                                 false, "/home/u/vx", ""},
                      FolderCase{"unwritable: the music folder and the data home", "/home/u/vx",
                                 false, "/home/u/Tunes", "/home/u", "/home/u/data", true,
                                 "/home/u/Tunes/Vellumix", "/home/u/data/vellumix"},
                      FolderCase{"no music folder: ~/Music; no data home: ~/.local/share",
                                 "/home/u/vx", false, "", "/home/u", "", true,
                                 "/home/u/Music/Vellumix", "/home/u/.local/share/vellumix"},
                      FolderCase{"relative music folder and data home count as none", "/home/u/vx",
                                 false, "Tunes", "/home/u", "data", true, "/home/u/Music/Vellumix",
                                 "/home/u/.local/share/vellumix"},
                      FolderCase{"no home at all: the tracks stay, the skin keeps its place",
                                 "/home/u/vx", false, "", "", "", true, "/home/u/vx", ""},
                      FolderCase{"relative home counts as none", "/home/u/vx", false, "", "home/u",
                                 "", true, "/home/u/vx", ""},
                      FolderCase{"no home but absolute music folder and data home", "/home/u/vx",
                                 false, "/srv/music", "", "/srv/data", true, "/srv/music/Vellumix",
                                 "/srv/data/vellumix"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
        // The descriptions hold spaces and punctuation, which parameter names may not, so names
        // are built from the index.
        return "case" + std::to_string(info.index);
    });

// Where a program counts as installed, whoever runs it: root can write
// anywhere, so a writable folder alone does not make a copy portable.
TEST(IsInstalledLocation, SystemFoldersAndFoldersNobodyMayWrite) {
    struct Case {
        const char* executable_dir;
        bool writable;
        unsigned mode;
        bool installed;
    };
    // Worked: a folder the user cannot write is installed; a writable one still is when its mode
    // has no write bit at all (0555, 0500), since root writes anyway, but not with any write bit
    // set (0575). Under /usr or /opt counts by whole path components, so /usr2 and /optical do
    // not, and an empty folder counts as installed.
    const Case cases[] = {
        {"/home/u/vx", true, 0755, false},
        {"/home/u/vx", true, 0700, false},
        {"/home/u/vx", false, 0755, true},  // another user's copy
        {"/home/u/vx", true, 0555, true},   // read-only unpacked copy, run as root
        {"/home/u/vx", true, 0500, true},
        {"/home/u/vx", true, 0575, false},  // some write bit: its owner's choice
        {"/usr/bin", true, 0755, true},     // the package, run as root
        {"/usr/local/bin", true, 0755, true},
        {"/usr", true, 0755, true},
        {"/opt/vellumix/bin", true, 0777, true},
        {"/usr2/bin", true, 0755, false},  // only whole folder names count
        {"/optical/vx", true, 0755, false},
        {"/home/u/usr/bin", true, 0755, false},
        {"", true, 0755, true},  // the system could not tell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_installed_location(c.executable_dir, c.writable, c.mode), c.installed)
            << c.executable_dir << " writable " << c.writable << " mode " << std::oct << c.mode;
    }
}

// As root the folder under /usr is writable yet still installed, so tracks and data go under
// root's home rather than beside the program.
TEST(ChooseProgramFoldersAsRoot, AnInstalledProgramWritesNothingBesideItself) {
    FolderFacts facts;
    facts.executable_dir = "/usr/bin";
    facts.executable_dir_writable = true;  // root
    facts.home = "/root";
    const ProgramFolders folders = choose_program_folders(facts);
    EXPECT_TRUE(folders.installed);
    EXPECT_EQ(folders.program_dir, fs::path("/root/Music/Vellumix"));
    EXPECT_EQ(folders.skin_dir, fs::path("/root/.local/share/vellumix"));
}

// Permission and special bits of a path as stat reports them, following links, or 0 when stat
// fails.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CreateProgramFolders : public ::testing::Test {
  protected:
    // A fixed umask of 022 makes created modes predictable: 0755 survives it, so 0700 must come
    // from the code rather than the mask.
    void SetUp() override {
        ASSERT_FALSE(base_.path().empty());
        old_mask_ = ::umask(022);
    }
    // Restores the mask so later tests in the process see the one they started with.
    void TearDown() override { ::umask(old_mask_); }

    // Builds the installed layout under a temporary root instead of the real home.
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

TEST_F(CreateProgramFolders, MakesTheMusicFolderOpenAndTheDataFolderPrivate) {
    const ProgramFolders folders = installed_under(base_.path());
    ASSERT_EQ(create_program_folders(folders), 0);
    // The program folder is readable by others, while the per-user data folder is owner-only.
    EXPECT_EQ(mode_of(folders.program_dir), 0755u);
    EXPECT_EQ(mode_of(folders.skin_dir), 0700u);
    // Running again is no failure and changes nothing.
    ASSERT_EQ(create_program_folders(folders), 0);
    EXPECT_EQ(mode_of(folders.skin_dir), 0700u);
}

TEST_F(CreateProgramFolders, LeavesExistingFoldersAsTheirOwnerMadeThem) {
    const ProgramFolders folders = installed_under(base_.path());
    fs::create_directories(folders.program_dir);
    // 0750 differs from what creation would give, so keeping it shows an existing folder's mode is
    // not touched.
    fs::permissions(folders.program_dir, static_cast<fs::perms>(0750));
    ASSERT_EQ(create_program_folders(folders), 0);
    EXPECT_EQ(mode_of(folders.program_dir), 0750u);
}

TEST_F(CreateProgramFolders, AFileInTheWayIsAFailureThatKeepsTheFile) {
    const ProgramFolders folders = installed_under(base_.path());
    fs::create_directories(base_.path() / "Music");
    std::ofstream(folders.program_dir) << "mine";
    // create_program_folders returns an errno value, 0 on success; a regular file at the program
    // folder gives ENOTDIR and keeps its four bytes.
    EXPECT_EQ(create_program_folders(folders), ENOTDIR);
    EXPECT_EQ(fs::file_size(folders.program_dir), 4u);
}

TEST_F(CreateProgramFolders, PortableFoldersAreLeftAlone) {
    // A default ProgramFolders is not installed, and then nothing is created.
    ProgramFolders folders;
    folders.program_dir = base_.path() / "not-made";
    EXPECT_EQ(create_program_folders(folders), 0);
    EXPECT_FALSE(fs::exists(folders.program_dir));
}

// A path that does not exist reports false rather than the writability of its parent.
TEST(FolderIsWritable, AMissingFolderIsNot) {
    const testing::TempFolder base;
    EXPECT_TRUE(folder_is_writable(base.path()));
    EXPECT_FALSE(folder_is_writable(base.path() / "missing"));
}

}  // namespace
}  // namespace vx
