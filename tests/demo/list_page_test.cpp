/*
 * Starts a DemoSite with its own server and checks the list pages it serves for each of the five
 * kinds, along with a few rules that hold across the whole site. The kind-parameterised tests
 * share one site that the suite builds once. Each test fetches a page with http_get, parses it
 * with the list_reader helpers, and compares what they find with the tracks the site says it put
 * there. The tests that take no parameter build their own site, and one of them sets
 * tracks_per_page.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "demo/demo_site.h"
#include "demo/track_catalogue.h"
#include "tests/demo/http_get.h"
#include "tests/demo/list_reader.h"

namespace vx {
namespace {

using test::http_get;

// The parameter is the list kind, 1 to 5 as instantiated below. site_ is static so that the site
// and its server are built once for the whole suite, not once per test.
class ListPages : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() { site_ = std::make_unique<DemoSite>(); }
    static void TearDownTestSuite() { site_.reset(); }
    static std::unique_ptr<DemoSite> site_;
};
// The static member needs this definition outside the class. It is null except between
// SetUpTestSuite and TearDownTestSuite.
std::unique_ptr<DemoSite> ListPages::site_;

TEST_P(ListPages, ProgramReaderFindsEveryTrackInOrder) {
    const int kind = GetParam();
    const Text address = site_->list_page_address(kind);
    // The reader works out from the address which kind's rules to parse with, so the address must
    // map back to the same kind.
    ASSERT_EQ(test::kind_of_address(address.view()), kind) << address.str();
    const auto response = http_get(address.view());
    ASSERT_TRUE(response.has_value());
    ASSERT_EQ(response->status, 200);

    const std::vector<DemoTrack>& tracks = site_->tracks(kind);
    // Every page holds 36 tracks. Comparing whole vectors checks their order as well as which
    // tracks are there.
    ASSERT_EQ(tracks.size(), 36u);
    std::vector<test::ListedTrack> expected;
    for (const DemoTrack& track : tracks) {
        expected.push_back({track.link.str(), track.name.str()});
    }
    EXPECT_EQ(test::read_list_page(response->body, kind), expected);
}

TEST_P(ListPages, PageCarriesCharsetLineEndsAndTemplateNoise) {
    const int kind = GetParam();
    const auto response = http_get(site_->list_page_address(kind).view());
    ASSERT_TRUE(response.has_value());
    const std::string& page = response->body;

    // The client leaves code page 936 bytes alone only when it sees this early.
    const std::string head = page.substr(0, 1024);
    // The search is case-sensitive and covers only the first 1024 bytes.
    EXPECT_TRUE(head.find("charset=gb2312") != std::string::npos ||
                head.find("charset=gbk") != std::string::npos);

    std::size_t bare_line_feeds = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // Adding the bool adds 0 or 1. A line feed at index 0 counts as bare, so every line in the
        // page must end in CR LF.
        bare_line_feeds += page[i] == '\n' && (i == 0 || page[i - 1] != '\r');
    }
    EXPECT_EQ(bare_line_feeds, 0u);

    // Uncleaned, the escaped rows do not match: the cleaning is exercised.
    const std::string region = test::list_region(page, kind);
    ASSERT_FALSE(region.empty());
    EXPECT_LT(test::match_tracks(region, kind).size(), site_->tracks(kind).size());
    // These finds confirm that the region holds escaped quotes, literal backslash-n and
    // backslash-t runs, and upper-case anchors.
    EXPECT_NE(region.find("\\\""), std::string::npos);
    EXPECT_NE(region.find("\\n\\t\\t\\t\\n\\t\\t\\t\\t"), std::string::npos);
    EXPECT_NE(region.find("<A HREF"), std::string::npos);
}

// Pages 2 to 9 lie beside the first and hold tracks of their own; every page's
// pager links by name to pages beside it, the first page's as it always has.
TEST_P(ListPages, FurtherPagesHoldFurtherTracks) {
    const int kind = GetParam();
    const std::string first = site_->list_page_address(kind).str();
    const std::string folder = first.substr(0, first.rfind('/') + 1);
    std::set<std::string> links;
    for (const DemoTrack& track : site_->tracks(kind)) {
        links.insert(track.link.str());
    }
    // Kind 4 has only its first page, so the loop body never runs for that kind.
    const int pages = kind == 4 ? 1 : 9;
    for (int page = 2; page <= pages; ++page) {
        const Text address = site_->list_page_address(kind, page);
        ASSERT_EQ(address.str(), folder + "list_" + std::to_string(page) + ".htm");
        const auto response = http_get(address.view());
        ASSERT_TRUE(response.has_value());
        ASSERT_EQ(response->status, 200);
        const std::vector<DemoTrack>& tracks = site_->tracks(kind, page);
        ASSERT_EQ(tracks.size(), 36u);
        std::vector<test::ListedTrack> expected;
        for (const DemoTrack& track : tracks) {
            expected.push_back({track.link.str(), track.name.str()});
            // insert returns false for a link already seen, whether on the first page or on an
            // earlier later page, so no track appears on two pages.
            EXPECT_TRUE(links.insert(track.link.str()).second) << track.link.str();
        }
        EXPECT_EQ(test::read_list_page(response->body, kind), expected) << page;
        // Each page's tracks have their track pages.
        const auto track_page =
            http_get(site_->addresses().catalogue_base.str() + tracks.back().link.str());
        ASSERT_TRUE(track_page.has_value());
        // Only the last track of each page is fetched, and its track page must contain its media
        // id.
        EXPECT_NE(track_page->body.find(tracks.back().media_id.str()), std::string::npos);
    }
    // One page past the last gives an empty address and an empty track list. For kind 4 that is
    // page 2.
    EXPECT_TRUE(site_->list_page_address(kind, pages + 1).empty());
    EXPECT_TRUE(site_->tracks(kind, pages + 1).empty());

    const std::string page = http_get(first)->body;
    // In its pager, kind 2 names its first page list_1.htm and every other kind names it
    // index.htm.
    const std::string first_file = kind == 2 ? "list_1.htm" : "index.htm";
    if (kind != 4) {
        // 首页 上一页 1 2 3 下一页 尾页
        EXPECT_NE(page.find("<a href=\"" + first_file + "\">\xCA\xD7\xD2\xB3</a> <a href=\"" +
                            first_file +
                            "\">\xC9\xCF\xD2\xBB\xD2\xB3</a> <b>1</b> <a "
                            "href=\"list_2.htm\">2</a> <a href=\"list_3.htm\">3</a> <a "
                            "href=\"list_2.htm\">\xCF\xC2\xD2\xBB\xD2\xB3</a> <a "
                            "href=\"list_9.htm\">\xCE\xB2\xD2\xB3</a>\r\n\t</div>"),
                  std::string::npos);
        // The fifth page's pager shows two page numbers on each side of the current page, with
        // previous and next pointing at pages 4 and 6.
        const std::string fifth = http_get(site_->list_page_address(kind, 5).view())->body;
        EXPECT_NE(fifth.find("<a href=\"list_4.htm\">\xC9\xCF\xD2\xBB\xD2\xB3</a> <a "
                             "href=\"list_3.htm\">3</a> <a href=\"list_4.htm\">4</a> <b>5</b> <a "
                             "href=\"list_6.htm\">6</a> <a href=\"list_7.htm\">7</a> <a "
                             "href=\"list_6.htm\">"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ListPages, ::testing::Values(1, 2, 3, 4, 5));

TEST(ListIndex, IsTheAddressBoxDefault) {
    const DemoSite site;
    // The address box defaults to kind 5's first page.
    EXPECT_EQ(list_index_address(site.addresses()), site.list_page_address(5));
    EXPECT_EQ(test::kind_of_address(list_index_address(site.addresses()).view()), 5);
    // Kinds outside 1 to 5 give nothing rather than failing.
    EXPECT_TRUE(site.list_page_address(0).empty());
    EXPECT_TRUE(site.list_page_address(6).empty());
    EXPECT_TRUE(site.tracks(6).empty());
}

TEST(ListPagesSize, TracksPerPageOptionFillsOnePageWithThousands) {
    const DemoSite site(DemoSiteOptions{.tracks_per_page = 5000});
    const auto response = http_get(site.list_page_address(5).view());
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(test::read_list_page(response->body, 5).size(), 5000u);
}

TEST(TrackNames, SurviveTheCleaningAndDifferFromEachOther) {
    std::set<std::string> seen;
    bool ascii_letters = false;
    bool digits = false;
    bool full_width = false;
    for (int serial = 10001; serial < 10001 + 500; ++serial) {
        const std::string name = demo_track_name(serial).str();
        // A repeated name makes insert return false, so the 500 names must all differ.
        ASSERT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(test::clean_region(name), name);
        for (const std::string_view forbidden : {"<", "/", "\r", "\n", "'", "\""}) {
            EXPECT_EQ(name.find(forbidden), std::string::npos) << name;
        }
        // Byte-wise and character-wise cleaning agree only when no second
        // byte of a two-byte character is ASCII.
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto byte = static_cast<unsigned char>(name[i]);
            // A byte of 0x80 or above starts a two-byte character. Its second byte must exist and
            // be at least 0xA1, and ++i skips over it. For example, the pair A3 C1 passes and sets
            // full_width.
            if (byte >= 0x80) {
                ASSERT_LT(i + 1, name.size());
                EXPECT_GE(static_cast<unsigned char>(name[i + 1]), 0xA1) << name;
                full_width = full_width || byte == 0xA3;
                ++i;
            } else {
                ascii_letters = ascii_letters || std::isalpha(byte) != 0;
                digits = digits || std::isdigit(byte) != 0;
            }
        }
    }
    // The 500 names together must include ASCII letters, digits, and at least one character whose
    // lead byte is 0xA3.
    EXPECT_TRUE(ascii_letters);
    EXPECT_TRUE(digits);
    EXPECT_TRUE(full_width);
}

}  // namespace
}  // namespace vx
