// The engine reads its skin file from a folder that others may have put
// things in: only a regular file, never through a link, never waiting.

#include "skin_engine/skin_file_read.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/fifo_watch.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""s;

constexpr uid_t kNobody = 65534;

// Private to the user whatever the umask, as the program writes its skin.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReadSkinFile, ReadsOnlyARegularFileOfBoundedSize) {
    testing::TempFolder folder;
    const fs::path& dir = folder.path();
    const std::string skin = ".SHE\nformat=1\n[style]\n";
    write_file(dir / "plain.she", skin);
    write_file(dir / "empty.she", "");
    write_file(dir / "largest.she", std::string(skin::kMaxSkinFileBytes, 'x'));
    write_file(dir / "too-large.she", std::string(skin::kMaxSkinFileBytes + 1, 'x'));
    fs::create_symlink(dir / "plain.she", dir / "link.she");
    fs::create_directory(dir / "folder.she");

    struct Case {
        const char* name;
        std::optional<std::size_t> size;  // nullopt: refused
    };
    const Case cases[] = {
        {"plain.she", skin.size()},
        {"empty.she", 0},
        {"largest.she", skin::kMaxSkinFileBytes},
        {"too-large.she", std::nullopt},
        // A link is refused even when it leads to a good skin.
        {"link.she", std::nullopt},
        {"folder.she", std::nullopt},
        {"missing.she", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = skin::read_skin_file((dir / c.name).c_str());
        ASSERT_EQ(bytes.has_value(), c.size.has_value());
        if (bytes) {
            EXPECT_EQ(bytes->size(), *c.size);
        }
    }
    EXPECT_EQ(skin::read_skin_file(nullptr), std::nullopt);
}

// A shared folder may hold a skin file that someone else made first: only a
// file that nobody but the user could have written is read.
TEST(ReadSkinFile, ReadsOnlyAFileNobodyElseCouldHaveWritten) {
    testing::TempFolder folder;
    const fs::path& dir = folder.path();
    const std::string skin = ".SHE\nformat=1\n[style]\n";
    write_file(dir / "group-writable.she", skin);
    fs::permissions(dir / "group-writable.she", fs::perms::group_write, fs::perm_options::add);
    write_file(dir / "others-writable.she", skin);
    fs::permissions(dir / "others-writable.she", fs::perms::others_write, fs::perm_options::add);
    write_file(dir / "read-only-for-others.she", skin);
    fs::permissions(dir / "read-only-for-others.she",
                    fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    // A second name for the same file: whoever holds the other name may change it.
    write_file(dir / "linked.she", skin);
    fs::create_hard_link(dir / "linked.she", dir / "second-name.she");

    for (const char* refused : {"group-writable.she", "others-writable.she", "linked.she"}) {
        EXPECT_EQ(skin::read_skin_file((dir / refused).c_str()), std::nullopt) << refused;
    }
    EXPECT_EQ(skin::read_skin_file((dir / "read-only-for-others.she").c_str()), skin);
}

TEST(ReadSkinFile, AFileOfAnotherUserIsNotRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    testing::TempFolder folder;
    const fs::path planted = folder.path() / "planted.she";
    write_file(planted, ".SHE\nformat=1\n[style]\n");
    ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(skin::read_skin_file(planted.c_str()), std::nullopt);
}

TEST(ReadSkinFile, APipeIsRefusedWithoutWaiting) {
    testing::TempFolder folder;
    const fs::path fifo = folder.path() / "pipe.she";
    ASSERT_TRUE(testing::make_fifo(fifo));
    testing::FifoWatch watch(fifo, 5s);
    const auto bytes = skin::read_skin_file(fifo.c_str());
    EXPECT_FALSE(watch.step_done()) << "the reader waited on the pipe";
    EXPECT_EQ(bytes, std::nullopt);
}

}  // namespace
}  // namespace vx
