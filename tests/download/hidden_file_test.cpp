/*
 * Checks how the hidden-file helpers treat whatever already stands at a part-file name. SetUp
 * plants one entry from kPlants, and each test runs open_hidden_file, read_hidden_file or
 * replace_hidden_file under a FIFO watch, then checks the result against the plant's kind. An
 * untrusted entry must give way to a fresh private file, a file of ours is kept, and a directory
 * stays where it is and yields an error. The neighbour's file outside must come through unchanged
 * in every case. Plain tests cover the mode replace_hidden_file gives, trusted_hidden_file's rules
 * on file systems without owners, and sealing and moving a finished track.
 */
#include "download/hidden_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/fifo_watch.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves as the foreign owner in chown and as a uid that differs from `me` in the trust checks.
constexpr uid_t kNobody = 65534;
// Content that must never be read back as ours nor be overwritten through a link.
constexpr std::string_view kNeighbourBytes = "the neighbour's bytes";
// Content that must survive an opening or a read when the plant is of kind ours.
constexpr std::string_view kOurBytes = "bytes kept from an earlier try";

// The stream is a temporary, so it is flushed and closed before chmod, and chmod sets the exact
// mode whatever the umask is; errors are ignored.
void write_file(const fs::path& path, std::string_view bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// pread from offset 0 leaves the descriptor's own offset as it was and reads at most 4096 bytes; a
// failure or an empty file gives "".
std::string read_fd(int fd) {
    std::string bytes(4096, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// What stands at the hidden name before the step, and what the step may make
// of it.
enum class Planted { untrusted, ours, unremovable };

// One kind of entry to plant at the hidden name, with the outcome each helper is expected to
// reach.
struct Plant {
    std::string_view name;
    Planted kind;
    // Makes the entry at `hidden`; `outside` is a file of the neighbour's
    // elsewhere that a link may lead to.
    std::function<bool(const fs::path& hidden, const fs::path& outside)> make;
    // SetUp skips the plant when not running as root.
    bool needs_root = false;
    // Makes watched run the step under a FifoWatch.
    bool fifo = false;
};

// Lets gtest print the parameter by its name.
void PrintTo(const Plant& plant, std::ostream* out) {
    *out << plant.name;
}

// Seven untrusted plants, one unremovable and two of ours.
const Plant kPlants[] = {
    {"fifo", Planted::untrusted,
     [](const fs::path& hidden, const fs::path&) { return testing::make_fifo(hidden); }, false,
     true},
    {"symlink_to_a_file", Planted::untrusted,
     [](const fs::path& hidden, const fs::path& outside) {
         // A step that followed this link would read or change the neighbour's file, which
         // expect_outside_untouched catches.
         return ::symlink(outside.c_str(), hidden.c_str()) == 0;
     }},
    {"dangling_symlink", Planted::untrusted,
     [](const fs::path& hidden, const fs::path& outside) {
         // The target does not exist, so a step that creates through the link would make a file in
         // the elsewhere folder, which expect_outside_untouched checks for.
         const fs::path nowhere = outside.parent_path() / "created-through-the-link";
         return ::symlink(nowhere.c_str(), hidden.c_str()) == 0;
     }},
    {"foreign_owner", Planted::untrusted,
     [](const fs::path& hidden, const fs::path&) {
         write_file(hidden, kNeighbourBytes, 0600);
         // chown fails unless run as root, which is why this plant needs_root; a false return
         // fails SetUp.
         return ::chown(hidden.c_str(), kNobody, kNobody) == 0;
     },
     true},
    {"group_writable", Planted::untrusted,
     [](const fs::path& hidden, const fs::path&) {
         // Ours by owner, but with the group write bit set it must still be untrusted.
         write_file(hidden, kNeighbourBytes, 0620);
         return true;
     }},
    {"other_writable", Planted::untrusted,
     [](const fs::path& hidden, const fs::path&) {
         // Writable by others, so untrusted despite being owned by us.
         write_file(hidden, kNeighbourBytes, 0606);
         return true;
     }},
    {"hard_link", Planted::untrusted,
     [](const fs::path& hidden, const fs::path& outside) {
         // Shares the neighbour's inode, so st_nlink becomes 2; writing through it would change
         // the neighbour's file.
         return ::link(outside.c_str(), hidden.c_str()) == 0;
     }},
    {"directory", Planted::unremovable,
     [](const fs::path& hidden, const fs::path&) { return fs::create_directory(hidden); }},
    {"our_private_file", Planted::ours,
     [](const fs::path& hidden, const fs::path&) {
         // 0600 and 0644 are both kept: being readable by all does not make a file untrusted, only
         // being writable by others does.
         write_file(hidden, kOurBytes, 0600);
         return true;
     }},
    {"our_file_readable_by_all", Planted::ours,
     [](const fs::path& hidden, const fs::path&) {
         write_file(hidden, kOurBytes, 0644);
         return true;
     }},
};

class PlantedEntryTest : public ::testing::TestWithParam<Plant> {
  protected:
    void SetUp() override {
        if (GetParam().needs_root && ::geteuid() != 0) {
            GTEST_SKIP() << "only root can give a file to another owner";
        }
        // folder_ must exist before the elsewhere folder and the plant are made in it.
        ASSERT_FALSE(folder_.path().empty());
        // The neighbour's own file lives in a folder of its own (the same file
        // system, so that a hard link can reach it).
        fs::create_directory(folder_.path() / "elsewhere");
        write_file(outside_, kNeighbourBytes, 0644);
        // If the plant cannot be made, the test would not check what its name says.
        ASSERT_TRUE(GetParam().make(hidden_, outside_));
    }

    // Runs `step` under a watch on a planted FIFO: a step that blocks on it
    // is released and reported instead of hanging the suite.
    void watched(const std::function<void()>& step) {
        if (!GetParam().fifo) {
            step();
            return;
        }
        // A step that blocks on the FIFO gets two seconds before the watch steps in.
        testing::FifoWatch watch(hidden_, 2s);
        step();
        EXPECT_FALSE(watch.step_done()) << "blocked on the planted FIFO";
    }

    // The neighbour's file and anything a link points to are as they were.
    void expect_outside_untouched() {
        EXPECT_EQ(read_file(outside_), kNeighbourBytes);
        struct stat facts {};
        ASSERT_EQ(::stat(outside_.c_str(), &facts), 0);
        // Masking with 07777 drops the file-type bits; a chmod through a link would show here.
        EXPECT_EQ(facts.st_mode & 07777, 0644u);
        EXPECT_FALSE(fs::exists(outside_.parent_path() / "created-through-the-link"));
    }

    // A fresh private file of ours stands at the hidden name.
    void expect_fresh_private_file(std::string_view bytes) {
        struct stat facts {};
        // lstat reports a symlink as itself rather than as its target.
        ASSERT_EQ(::lstat(hidden_.c_str(), &facts), 0);
        EXPECT_TRUE(S_ISREG(facts.st_mode));
        EXPECT_EQ(facts.st_uid, ::geteuid());
        // A count of 1 rules out a hard link that survived.
        EXPECT_EQ(facts.st_nlink, 1u);
        EXPECT_EQ(facts.st_mode & 07777, 0600u);
        EXPECT_EQ(read_file(hidden_), bytes);
    }

    // Declared before hidden_ and outside_, so it is built first and their initialisers can use
    // its path.
    testing::TempFolder folder_;
    fs::path hidden_ = folder_.path() / ".track.mp3.part";
    fs::path outside_ = folder_.path() / "elsewhere" / "neighbour.mp3";
};

TEST_P(PlantedEntryTest, OpeningUsesOnlyAFileOfOurs) {
    HiddenFileOpening opening;
    watched([&] { opening = open_hidden_file(hidden_); });
    switch (GetParam().kind) {
        case Planted::untrusted:
            ASSERT_TRUE(opening.ok());
            // An untrusted entry is removed, not reused, so the fresh file is empty.
            EXPECT_FALSE(opening.kept);
            expect_fresh_private_file("");
            break;
        case Planted::ours:
            ASSERT_TRUE(opening.ok());
            EXPECT_TRUE(opening.kept);
            // The kept file's descriptor still reads the earlier bytes.
            EXPECT_EQ(read_fd(opening.fd.get()), kOurBytes);
            break;
        case Planted::unremovable:
            EXPECT_FALSE(opening.ok());
            EXPECT_NE(opening.error, 0);  // the removal's
            EXPECT_FALSE(opening.fd);
            EXPECT_TRUE(fs::is_directory(hidden_));
            break;
    }
    expect_outside_untouched();
}

TEST_P(PlantedEntryTest, ReadingTrustsOnlyAFileOfOurs) {
    std::optional<std::string> bytes;
    // 4096 is the most bytes read_hidden_file may return.
    watched([&] { bytes = read_hidden_file(hidden_, 4096); });
    switch (GetParam().kind) {
        case Planted::untrusted:
            EXPECT_EQ(bytes, std::nullopt);
            // symlink_status, so that a dangling link left behind still counts as existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(hidden_)));
            break;
        case Planted::ours:
            EXPECT_EQ(bytes, kOurBytes);
            break;
        case Planted::unremovable:
            EXPECT_EQ(bytes, std::nullopt);
            EXPECT_TRUE(fs::is_directory(hidden_));
            break;
    }
    expect_outside_untouched();
}

TEST_P(PlantedEntryTest, ReplacingNeverWritesThrough) {
    constexpr std::string_view kNew = "if-range \"v2\"\n";
    int replaced = -1;
    watched([&] { replaced = replace_hidden_file(hidden_, kNew); });
    if (GetParam().kind == Planted::unremovable) {
        EXPECT_NE(replaced, 0);
        EXPECT_TRUE(fs::is_directory(hidden_));
    } else {
        // The result is an errno value, so strerror explains a failure.
        ASSERT_EQ(replaced, 0) << std::strerror(replaced);
        expect_fresh_private_file(kNew);
    }
    expect_outside_untouched();
    // No staged file is left behind either way.
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == hidden_.filename() || name == "elsewhere") << name;
    }
}

// Test names end in the plant's name, for example .../fifo.
INSTANTIATE_TEST_SUITE_P(Entries, PlantedEntryTest, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<Plant>& info) {
                             return std::string(info.param.name);
                         });

// A file shown to the user, written the same way, gets the mode it asks for.
TEST(HiddenFileReplace, GivesTheModeAsked) {
    const testing::TempFolder folder;
    // The same path is reused, so each later call replaces a file that has another mode; the mode
    // must be set, not inherited.
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}, mode_t{0640}}) {
        const std::filesystem::path path = folder.path() / "list.m3u8";
        ASSERT_EQ(replace_hidden_file(path, "#EXTM3U\n", mode), 0);
        struct stat facts {};
        ASSERT_EQ(::lstat(path.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 07777, mode);
    }
}

// The last argument says whether the file system keeps owners; when it does not, a foreign owner
// and mode 0777 pass, but an extra link or a FIFO still fails.
TEST(HiddenFileTrust, FileSystemsWithoutOwnersCheckOnlyTypeAndLinks) {
    struct stat facts {};
    facts.st_mode = S_IFREG | 0777;
    facts.st_uid = kNobody;
    facts.st_nlink = 1;
    const uid_t me = 1000;
    // With owners kept, the foreign uid and the write bits for others are each enough to refuse.
    EXPECT_FALSE(trusted_hidden_file(facts, me, true));
    EXPECT_TRUE(trusted_hidden_file(facts, me, false));
    facts.st_nlink = 2;
    EXPECT_FALSE(trusted_hidden_file(facts, me, false));
    facts.st_nlink = 1;
    facts.st_mode = S_IFIFO | 0600;
    EXPECT_FALSE(trusted_hidden_file(facts, me, false));
    facts.st_mode = S_IFREG | 0640;
    facts.st_uid = me;
    EXPECT_TRUE(trusted_hidden_file(facts, me, true));

    // The test's own folder keeps owners: the strict checks apply there.
    const testing::TempFolder folder;
    // keeps_owners_and_modes takes a descriptor of a folder, not of a file.
    const UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(keeps_owners_and_modes(fd.get()));
}

TEST(SealAndMoveTrackFile, GivesTheUsualModeAndMovesIntoPlace) {
    const testing::TempFolder folder;
    const fs::path part = folder.path() / ".track.mp3.part";
    const fs::path target = folder.path() / "track.mp3";
    // The old target has mode 0600, so the final mode must come from sealing and not from what was
    // replaced.
    write_file(target, "the old track", 0600);
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        // umask is process-wide, so it is restored right after sealing, before any ASSERT could
        // return early with it changed.
        const mode_t before = ::umask(mask);
        // Each round opens a new part file, because the last one was moved onto the target.
        HiddenFileOpening opening = open_hidden_file(part);
        ASSERT_TRUE(opening.ok());
        ASSERT_TRUE(write_all(opening.fd.get(), "the new track").ok());
        // For example a mask of 027 gives 0666 & ~027 = 0640.
        EXPECT_EQ(usual_file_mode(), 0666 & ~mask);
        const int sealed = seal_track_file(opening.fd.get(), part);
        ::umask(before);
        ASSERT_EQ(sealed, 0);
        const TrackFileMove moved = move_track_file(opening.fd.get(), part, target);
        ASSERT_TRUE(moved.ok());
        EXPECT_FALSE(fs::exists(part));
        EXPECT_EQ(read_file(target), "the new track");
        struct stat facts {};
        ASSERT_EQ(::stat(target.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 07777, 0666 & ~mask);
    }
}

// Renaming a file over a directory fails with EISDIR; both entries must remain, and replaced must
// report that nothing was overwritten.
TEST(SealAndMoveTrackFile, AFailedRenameLeavesBothFiles) {
    const testing::TempFolder folder;
    const fs::path part = folder.path() / ".track.mp3.part";
    const fs::path target = folder.path() / "track.mp3";
    fs::create_directory(target);  // nothing can be renamed over it
    HiddenFileOpening opening = open_hidden_file(part);
    ASSERT_TRUE(opening.ok());
    ASSERT_EQ(seal_track_file(opening.fd.get(), part), 0);
    const TrackFileMove moved = move_track_file(opening.fd.get(), part, target);
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(moved.error, EISDIR);
    EXPECT_FALSE(moved.replaced);
    EXPECT_TRUE(fs::is_regular_file(part));
    EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace
}  // namespace vx
