// Names as a list page gives them, in code page 936, to the files their rows
// save to: the whole way a name travels from the page to the folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/list/track_name.h"
#include "app/core/list/unique_track_names.h"
#include "text/codepage.h"

namespace vx {
namespace {

std::string repeated(std::string_view part, int times) {
    std::string whole;
    for (int i = 0; i < times; ++i) {
        whole += part;
    }
    return whole;
}

struct PageCase {
    std::string_view title;
    std::vector<std::string> shown;  // the names as a reader sees them (UTF-8)
    std::vector<std::optional<std::string>> files;
};

class PageNameFilesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageNameFilesTest, KeepsTheFileNameOfEveryValidName) {
    std::vector<ListedTrack> rows;
    for (const std::string& shown : GetParam().shown) {
        const std::string address = "http://media.test/" + std::to_string(rows.size()) + ".mp3";
        rows.push_back(ListedTrack{track_name_from_page(utf8_to_cp936(shown)), address});
    }
    EXPECT_EQ(unique_track_names(rows, {}), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PageNameFilesTest,
    ::testing::Values(PageCase{"plain_ascii", {"DJ - Song Vol.3"}, {"DJ - Song Vol.3.mp3"}},
                      PageCase{"chinese", {"夜店舞曲 Remix 第一首"}, {"夜店舞曲 Remix 第一首.mp3"}},
                      PageCase{"reserved_characters",
                               {"a/b\\c:d*e?f\"g<h>i|j", "../../etc/passwd"},
                               {"a_b_c_d_e_f_g_h_i_j.mp3", "_.._etc_passwd.mp3"}},
                      // 乗 and 亅 end in the bytes of "\" and "|" in code page 936.
                      PageCase{"second_bytes_like_separators", {"乗亅"}, {"乗亅.mp3"}},
                      PageCase{"spaces_and_dots_trimmed", {"　 夜店 . 　"}, {"夜店.mp3"}},
                      PageCase{"nothing_left", {" . 　 .. "}, {std::nullopt}},
                      PageCase{"names_that_clean_alike_are_numbered",
                               {"冲突?曲名", "冲突*曲名", "冲突|曲名"},
                               {"冲突_曲名.mp3", "冲突_曲名 (2).mp3", "冲突_曲名 (3).mp3"}},
                      // 音 takes three bytes in UTF-8: 83 of them fit before ".mp3", 82
                      // before " (2).mp3".
                      PageCase{"long_names_cut_to_fit",
                               {repeated("音", 300) + "1", repeated("音", 300) + "2",
                                repeated("a", 300)},
                               {repeated("音", 83) + ".mp3", repeated("音", 82) + " (2).mp3",
                                repeated("a", 251) + ".mp3"}}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace vx
