// The part file's name (cut to fit, at a character boundary), its validators
// file, what is trusted on opening, and the lock.

#include "download/part_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "download/hidden_names.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

// The hidden names themselves are hidden_name's; here: both files use them,
// so two long names that begin alike never share a part file.
TEST(PartFileName, HiddenNamesOfTheTargetAndDistinctWhenCut) {
    EXPECT_EQ(part_file_path("/music/a b.mp3"), "/music/.a b.mp3.part");
    EXPECT_EQ(validators_path("/music/a b.mp3"), "/music/.a b.mp3.validators");
    const std::string common(243, 'a');
    const std::filesystem::path first = "/music/" + common + "x.mp3";
    const std::filesystem::path second = "/music/" + common + "y.mp3";
    for (const auto& path : {part_file_path(first), validators_path(first)}) {
        EXPECT_LE(path.filename().string().size(), kMaxNameBytes) << path;
    }
    EXPECT_NE(part_file_path(first), part_file_path(second));
    EXPECT_NE(validators_path(first), validators_path(second));
    EXPECT_EQ(part_file_path(first).filename(), hidden_name(first.filename().string(), ".part"));
}

TEST(PartFileValidators, OnlyAWholeWellFormedFileIsTrusted) {
    const ResumeValidators both{.if_range = "\"abc\"", .total = 1234};
    const ResumeValidators date_only{.if_range = "Tue, 01 Apr 2025 10:00:00 GMT", .total = {}};
    EXPECT_EQ(parse_validators(format_validators(both)), both);
    EXPECT_EQ(parse_validators(format_validators(date_only)), date_only);
    for (const std::string_view damaged : {
             "",
             "total 1234\n",                  // no If-Range value
             "total 1234\nif-range \"abc\"",  // cut short while written
             "if-range \n",
             "total 12x\nif-range \"a\"\n",
             "total 99999999999999999999\nif-range \"a\"\n",
             "colour blue\nif-range \"a\"\n",
             "if-range \"a\"\nif-range \"b\"\n",
             "if-range \"a\x01\"\n",
         }) {
        EXPECT_EQ(parse_validators(damaged), std::nullopt) << damaged;
    }
}

class PartFileOpen : public ::testing::Test {
  protected:
    std::filesystem::path target() const { return temp_.path() / "t.mp3"; }

    void keep(std::string_view bytes, std::string_view validators) const {
        std::ofstream(part_file_path(target()), std::ios::binary) << bytes;
        if (!validators.empty()) {
            std::ofstream(validators_path(target()), std::ios::binary) << validators;
        }
    }

    testing::TempFolder temp_;
};

TEST_F(PartFileOpen, KeepsTrustedBytesAndEmptiesTheRest) {
    const std::string trusted = format_validators({.if_range = "\"v\"", .total = 10});
    struct Case {
        std::string name;
        std::string validators;
        std::uint64_t kept;
    };
    const Case cases[] = {
        {"validators beside it", trusted, 6},
        {"no validators", "", 0},
        {"damaged validators", "if-range", 0},
        {"more bytes than the total", format_validators({.if_range = "\"v\"", .total = 5}), 0},
    };
    for (const auto& c : cases) {
        keep("123456", c.validators);
        const PartFileOpening opening = PartFile::open(target());
        ASSERT_TRUE(opening.ok) << c.name << ": " << opening.reason;
        EXPECT_EQ(opening.file->size(), c.kept) << c.name;
        EXPECT_EQ(std::filesystem::file_size(part_file_path(target())), c.kept) << c.name;
        EXPECT_EQ(opening.file->validators().has_value(), c.kept > 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(validators_path(target())), c.kept > 0) << c.name;
        std::filesystem::remove(validators_path(target()));
    }
}

TEST_F(PartFileOpen, OneHolderAtATime) {
    {
        PartFileOpening first = PartFile::open(target());
        ASSERT_TRUE(first.ok) << first.reason;
        const PartFileOpening second = PartFile::open(target());
        EXPECT_FALSE(second.ok);
        EXPECT_TRUE(second.busy);
        EXPECT_FALSE(second.reason.empty());
        ASSERT_TRUE(first.file->append("body", 4));
        ASSERT_TRUE(first.file->commit());
    }
    std::ifstream in(target(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "body");
    const PartFileOpening again = PartFile::open(target());
    EXPECT_TRUE(again.ok) << again.reason;
    EXPECT_EQ(again.file->size(), 0u);
}

TEST_F(PartFileOpen, MissingFolderIsAFailureNotBusy) {
    const PartFileOpening opening = PartFile::open(temp_.path() / "no-such-folder" / "t.mp3");
    EXPECT_FALSE(opening.ok);
    EXPECT_FALSE(opening.busy);
    EXPECT_FALSE(opening.reason.empty());
}

}  // namespace
}  // namespace vx
