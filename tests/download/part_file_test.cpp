// The part file's name (cut to fit, at a character boundary), the bytes it
// keeps, and the lock.

#include "download/part_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "download/control_file.h"
#include "download/hidden_names.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

// The hidden names themselves are hidden_name's; here: both files use them,
// so two long names that begin alike never share a part file.
TEST(PartFileName, HiddenNamesOfTheTargetAndDistinctWhenCut) {
    EXPECT_EQ(part_file_path("/music/a b.mp3"), "/music/.a b.mp3.part");
    EXPECT_EQ(control_file_path("/music/a b.mp3"), "/music/.a b.mp3.control");
    const std::string common(243, 'a');
    const std::filesystem::path first = "/music/" + common + "x.mp3";
    const std::filesystem::path second = "/music/" + common + "y.mp3";
    for (const auto& path : {part_file_path(first), control_file_path(first)}) {
        EXPECT_LE(path.filename().string().size(), kMaxNameBytes) << path;
    }
    EXPECT_NE(part_file_path(first), part_file_path(second));
    EXPECT_NE(control_file_path(first), control_file_path(second));
    EXPECT_EQ(part_file_path(first).filename(), hidden_name(first.filename().string(), ".part"));
}

class PartFileOpen : public ::testing::Test {
  protected:
    std::filesystem::path target() const { return temp_.path() / "t.mp3"; }

    testing::TempFolder temp_;
};

// What is worth keeping is the control file's to say: the part file opens
// with every byte, and keeps what it is told to.
TEST_F(PartFileOpen, OpensWithItsBytesAndKeepsWhatItIsTold) {
    std::ofstream(part_file_path(target()), std::ios::binary) << "123456";
    PartFileOpening opening = PartFile::open(target());
    ASSERT_TRUE(opening.ok());
    PartFile& part = *opening.file;
    EXPECT_EQ(part.size(), 6u);
    EXPECT_FALSE(part.keep_first(7));  // more than it holds
    ASSERT_TRUE(part.keep_first(4));
    ASSERT_TRUE(part.append("ab", 2));
    ASSERT_TRUE(part.keep_first(6));  // as long as it is: nothing changes
    EXPECT_EQ(part.size(), 6u);
    std::ifstream in(part_file_path(target()), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1234ab");
    ASSERT_TRUE(part.keep_first(0));
    EXPECT_EQ(std::filesystem::file_size(part_file_path(target())), 0u);
}

TEST_F(PartFileOpen, OneHolderAtATime) {
    {
        PartFileOpening first = PartFile::open(target());
        ASSERT_TRUE(first.ok());
        const PartFileOpening second = PartFile::open(target());
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.failure, failure_of(FailureKind::target_busy));
        ASSERT_TRUE(first.file->append("body", 4));
        ASSERT_TRUE(first.file->commit());
    }
    std::ifstream in(target(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "body");
    const PartFileOpening again = PartFile::open(target());
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.file->size(), 0u);
}

TEST_F(PartFileOpen, MissingFolderIsAFailureNotBusy) {
    const PartFileOpening opening = PartFile::open(temp_.path() / "no-such-folder" / "t.mp3");
    EXPECT_FALSE(opening.ok());
    EXPECT_EQ(opening.failure, failure_of(FailureKind::write_failed, {.system_error = ENOENT}));
}

}  // namespace
}  // namespace vx
