/*
 * Checks unique_track_names, which gives each listed row a file name ending in .mp3, or none when
 * its name cleans to nothing usable. Rows with the same name and address are one track and share a
 * file; different tracks whose cleaned names collide get " (2)", " (3)" and so on in list order,
 * passing over any number whose plain name another row already owns. Cleaning replaces characters
 * such as ?, * and | with an underscore and trims spaces, and long names are cut on whole
 * characters to fit.
 */
#include "app/core/list/unique_track_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using Files = std::vector<std::optional<std::string>>;

// Two UTF-8 words used to build names that differ only in a character that cleans to an
// underscore.
constexpr std::string_view kTrack = "\xE5\x86\xB2\xE7\xAA\x81";  // 冲突
constexpr std::string_view kName = "\xE6\x9B\xB2\xE5\x90\x8D";   // 曲名

std::string joined(std::string_view a, std::string_view middle, std::string_view b) {
    return std::string(a) + std::string(middle) + std::string(b);
}

// Rows whose MP3 address follows their name: identical names are one track.
std::vector<ListedTrack> listed(const std::vector<std::string>& names) {
    std::vector<ListedTrack> rows;
    for (const std::string& name : names) {
        rows.push_back(ListedTrack{name, "http://media.test/" + name + ".mp3"});
    }
    return rows;
}

struct Case {
    std::string_view title;
    std::vector<std::string> names;
    Files files;
};

class UniqueTrackNamesTest : public ::testing::TestWithParam<Case> {};

TEST_P(UniqueTrackNamesTest, GivesEachDifferentNameAFileOfItsOwn) {
    // The second argument is passed empty in every case here.
    EXPECT_EQ(unique_track_names(listed(GetParam().names), {}), GetParam().files);
}

// Worked: in {"a_b (2)", "a?b", "a*b"} the first row owns "a_b (2)", so "a?b" takes "a_b" and
// "a*b", needing a number, passes over 2 and takes 3.
INSTANTIATE_TEST_SUITE_P(
    Lists, UniqueTrackNamesTest,
    ::testing::Values(
        Case{"two_names_that_clean_alike",
             {joined(kTrack, "?", kName), joined(kTrack, "*", kName)},
             {joined(kTrack, "_", kName) + ".mp3", joined(kTrack, "_", kName) + " (2).mp3"}},
        Case{"identical_names_share_their_file", {"a", "b", "a"}, {"a.mp3", "b.mp3", "a.mp3"}},
        Case{"numbers_follow_the_list_order_and_repeats_keep_theirs",
             {"a?b", "a*b", "a?b", "a|b", "a*b"},
             {"a_b.mp3", "a_b (2).mp3", "a_b.mp3", "a_b (3).mp3", "a_b (2).mp3"}},
        Case{"a_number_passes_over_a_later_row_s_own_name",
             {"a?b", "a*b", "a_b (2)"},
             {"a_b.mp3", "a_b (3).mp3", "a_b (2).mp3"}},
        Case{"a_number_passes_over_an_earlier_row_s_own_name",
             {"a_b (2)", "a?b", "a*b"},
             {"a_b (2).mp3", "a_b.mp3", "a_b (3).mp3"}},
        Case{"the_literal_clean_name_is_owned_by_whichever_comes_first",
             {"a*b", "a_b"},
             {"a_b.mp3", "a_b (2).mp3"}},
        Case{"names_that_differ_only_in_trimmed_spaces", {" x ", "x"}, {"x.mp3", "x (2).mp3"}},
        Case{"unusable_names_get_none_and_take_no_number",
             {"", "a?b", "...", "a*b"},
             {std::nullopt, "a_b.mp3", std::nullopt, "a_b (2).mp3"}},
        Case{"empty_list", {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.title); });

// One name with two links is two tracks; the same link again is the same track.
TEST(UniqueTrackNames, OneNameWithTwoLinksIsTwoTracks) {
    // Identity is name plus address: rows 0 and 2 share both and so one file, while row 1's other
    // address makes it a second track that needs " (2)".
    const std::vector<ListedTrack> rows = {
        {"x", "http://media.test/1.mp3"},
        {"x", "http://media.test/2.mp3"},
        {"x", "http://media.test/1.mp3"},
    };
    EXPECT_EQ(unique_track_names(rows, {}), (Files{"x.mp3", "x (2).mp3", "x.mp3"}));
}

TEST(UniqueTrackNames, LongNamesThatCutAlikeStayApartAndFit) {
    // Both clean to the same cut name; the number fits within a file name
    // and cuts only whole characters.
    std::string common;
    // 150 three-byte characters make a 450-byte stem, past the 255-byte limit, so all three names
    // are cut and collide once cut.
    for (int i = 0; i < 150; ++i) {
        common += kTrack.substr(0, 3);  // 冲, three bytes in UTF-8
    }
    const std::vector<std::string> names = {common + "1", common + "2", common + "3"};
    const Files files = unique_track_names(listed(names), {});
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(files[0] && files[1] && files[2]);
    EXPECT_NE(*files[0], *files[1]);
    EXPECT_NE(*files[1], *files[2]);
    for (const auto& file : files) {
        EXPECT_LE(file->size(), 255u);
        EXPECT_TRUE(file->ends_with(".mp3"));
    }
    EXPECT_TRUE(files[1]->ends_with(" (2).mp3"));
    EXPECT_TRUE(files[2]->ends_with(" (3).mp3"));
    // " (2).mp3" follows a whole character: 冲 is E5 86 B2.
    const std::string stem = files[1]->substr(0, files[1]->size() - 8);
    EXPECT_EQ(stem.size() % 3, 0u);
    EXPECT_TRUE(stem.ends_with("\xE5\x86\xB2"));
}

}  // namespace
}  // namespace vx
