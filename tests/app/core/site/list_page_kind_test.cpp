#include <gtest/gtest.h>

#include <string>

#include "app/core/site/list_page_kind.h"

namespace vx {
namespace {

struct KindCase {
    const char* address;
    int kind;
};

class ListPageKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ListPageKindTest, ChoosesTheFirstKindWhoseKeywordOccurs) {
    EXPECT_EQ(choose_list_page_kind(GetParam().address).number, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ListPageKindTest,
    ::testing::Values(KindCase{"http://h.example/DJlist/dujia/1.htm", 1},
                      KindCase{"http://h.example/fengGe/12.htm", 2},
                      KindCase{"http://h.example/dasai/", 3},
                      KindCase{"http://h.example/ZJlist/7.htm", 4},
                      KindCase{"http://h.example/DJlist/index.htm", 5},
                      // Both keywords: the table's order decides, not the address's.
                      KindCase{"http://h.example/ZJlist/dasai.htm", 3},
                      KindCase{"http://h.example/dujia/fengGe.htm", 1},
                      // Letter case counts.
                      KindCase{"http://h.example/FENGGE/DUJIA/Dasai/zjlist", 5},
                      // Host and query count too.
                      KindCase{"http://dasai.h.example/x.htm", 3},
                      KindCase{"http://h.example/x.htm?from=ZJlist", 4}, KindCase{"", 5}));

// The markers written out byte by byte, not taken from the constants under
// test: a wrong byte there would otherwise pass every test that builds its
// pages from them.
TEST(ListPageMarkersTest, AreTheirCodePage936Bytes) {
    // <td width="80" align="center" bgcolor="#353535">操作</td> and a carriage return.
    EXPECT_EQ(kHeaderMarker,
              "\x3C\x74\x64\x20\x77\x69\x64\x74\x68\x3D\x22\x38\x30\x22\x20\x61\x6C"
              "\x69\x67\x6E\x3D\x22\x63\x65\x6E\x74\x65\x72\x22\x20\x62\x67\x63\x6F"
              "\x6C\x6F\x72\x3D\x22\x23\x33\x35\x33\x35\x33\x35\x22\x3E\xB2\xD9\xD7"
              "\xF7\x3C\x2F\x74\x64\x3E\x0D");
    // <td height="50"><div class="List_Page"> and a carriage return.
    EXPECT_EQ(kPagerMarker,
              "\x3C\x74\x64\x20\x68\x65\x69\x67\x68\x74\x3D\x22\x35\x30\x22\x3E\x3C"
              "\x64\x69\x76\x20\x63\x6C\x61\x73\x73\x3D\x22\x4C\x69\x73\x74\x5F\x50"
              "\x61\x67\x65\x22\x3E\x0D");
    // <div class="fenLeiMore">查看更多内容，请下载PC电脑客户端<a
    EXPECT_EQ(kMoreContentMarker,
              "\x3C\x64\x69\x76\x20\x63\x6C\x61\x73\x73\x3D\x22\x66\x65\x6E\x4C\x65"
              "\x69\x4D\x6F\x72\x65\x22\x3E\xB2\xE9\xBF\xB4\xB8\xFC\xB6\xE0\xC4\xDA"
              "\xC8\xDD\xA3\xAC\xC7\xEB\xCF\xC2\xD4\xD8\x50\x43\xB5\xE7\xC4\xD4\xBF"
              "\xCD\xBB\xA7\xB6\xCB\x3C\x61");
}

std::string page_with(std::string_view table, std::string_view end_marker) {
    return "<html>" + std::string(kHeaderMarker) + std::string(table) + std::string(end_marker) +
           "tail" + std::string(kPagerMarker) + "</html>";
}

TEST(TrackTableRegionTest, CutsAtTheKindsEndMarkerAndCleans) {
    const ListPageKind& kind1 = choose_list_page_kind("dujia");
    const ListPageKind& kind4 = choose_list_page_kind("ZJlist");

    EXPECT_EQ(track_table_region(page_with("rows", kPagerMarker), kind1), Text("rows"));
    EXPECT_EQ(track_table_region(page_with("rows", kMoreContentMarker), kind4), Text("rows"));
    // Kind 4 ends only at its own marker.
    EXPECT_EQ(track_table_region(page_with("a", kPagerMarker), kind4), Text());

    // Backslashes go first, so noise split by one is removed as well.
    EXPECT_EQ(track_table_region(page_with("A\\Bntttntttt C", kPagerMarker), kind1), Text("AB C"));
    EXPECT_EQ(track_table_region(page_with("xnttt\\nttttY", kPagerMarker), kind1), Text("xY"));
    // Letter case counts in the noise.
    EXPECT_EQ(track_table_region(page_with("NTTTNTTTT", kPagerMarker), kind1), Text("NTTTNTTTT"));

    // Markers must match byte for byte: without the header's carriage return,
    // or with no end marker after it, there is no table.
    std::string no_return = page_with("rows", kPagerMarker);
    no_return.erase(no_return.find('\r'), 1);
    EXPECT_EQ(track_table_region(no_return, kind1), Text());
    EXPECT_EQ(track_table_region("<x>" + std::string(kHeaderMarker) + "rows", kind1), Text());
}

}  // namespace
}  // namespace vx
