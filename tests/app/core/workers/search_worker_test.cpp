/*
 * Drives the app against the demo site: a search reads a list page into rows, each track page is
 * fetched to fill in the row's mp3 address, and Download all then fetches each address into a
 * file. The tests check the row cells and statuses, the file names and contents, and the requests
 * the site recorded. FlowTest runs the whole path once for each list page kind. The other tests
 * serve hand-built pages through put_page, with rows between kHeaderMarker and kPagerMarker, and
 * then call search_and_resolve. start must run before anything that uses site.
 */
#include <string>

#include "app/core/list/track_file_name.h"
#include "app/core/list/track_name.h"
#include "app/core/site/list_page_kind.h"
#include "app/words/track_page_failure.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_words.h"
#include "text/codepage.h"

namespace vx::testing_support {
namespace {

// The parameter is the list page kind, and each test calls start itself, so every instance sets
// its own site options.
class FlowTest : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(FlowTest, SearchResolveAndDownloadEveryTrack) {
    DemoSiteOptions options;
    options.tracks_per_page = 5;
    start(options);
    // The kind picks both the tracks the site serves and the list page that holds them, so
    // expected and the rows line up index by index.
    const int kind = GetParam();
    const std::vector<DemoTrack>& expected = site->tracks(kind);
    const SiteAddresses sites = site->addresses();

    // Kind 5 is searched from the address box as it starts. The test waits for the search thread
    // and then the worker thread before it reads any row.
    if (kind == 5) {
        // The address box starts on the list index, which is kind 5.
        click(kSearchButton);
        ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
        ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    } else {
        search_and_resolve(site->list_page_address(kind));
    }

    ASSERT_EQ(tracks().row_count(), static_cast<int>(expected.size()));
    std::set<std::string> expected_files;
    for (int row = 0; row < tracks().row_count(); ++row) {
        const DemoTrack& track = expected[static_cast<std::size_t>(row)];
        EXPECT_EQ(tracks().cell(row, kNameColumn), Text(track_name_from_page(track.name))) << row;
        EXPECT_EQ(tracks().cell(row, kLinkColumn), track.link) << row;
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusReady)) << row;
        EXPECT_EQ(tracks().cell(row, kMp3AddressColumn), sites.media_base + track.media_id + ".mp3")
            << row;
        // value() throws if a track name gives no file name, which fails the test instead of
        // leaving a hole in expected_files.
        expected_files.insert(track_file_name(track_name_from_page(track.name)).value());
    }
    // One request for the list page, one per track page.
    EXPECT_EQ(requests_to("catalogue").size(), expected.size() + 1);

    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    for (int row = 0; row < tracks().row_count(); ++row) {
        const DemoTrack& track = expected[static_cast<std::size_t>(row)];
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusDone)) << row;
        EXPECT_EQ(file_content(track_file_name(track_name_from_page(track.name)).value()),
                  track.mp3)
            << row;
    }
    // The folder must hold exactly the track files, with no leftover part or control file.
    EXPECT_EQ(files(), expected_files);
    EXPECT_EQ(requests_to("media").size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(ListPageKinds, FlowTest, ::testing::Values(1, 2, 3, 4, 5));

// Builds one table row in the markup the search pattern matches, ending in a carriage return and
// line feed.
std::string table_row(const std::string& link, const std::string& name) {
    return "<div class=\"DJnameLink\"><a href=\"" + link + "\" target=\"_blank\"><span class='n'>" +
           name + "</span></a></div>\r\n";
}

TEST_F(AppTest, SearchTakesTheTableAsThePatternSeesIt) {
    start();
    const SiteAddresses sites = site->addresses();
    // Row 3 uses upper-case tags, row 4 has a line feed in its name and row 5 has one in its link.
    // The expected rows keep 1, 2, 3 and 6 and drop 4 and 5.
    const std::string page =
        "<html>\r\n" + std::string(kHeaderMarker) + "\n" + table_row("/play/1.htm", "A") +
        table_row("/play/2.htm", "B\\Cntttntttt D") +
        "<DIV CLASS=\"DJnameLink\"><A HREF=\"/play/3.htm\" TARGET=\"_blank\"><SPAN "
        "CLASS='n'>F</SPAN></A></DIV>\r\n" +
        table_row("/play/4.htm", "G\nH") + table_row("/play/\n5.htm", "I") +
        table_row("/play/6.htm", "J") + std::string(kPagerMarker) + "</html>";
    site->put_page("/DJlist/custom.htm", page);
    // A script line ending in a carriage return and line feed gives the identifier x/y/abc.mp3,
    // which is joined to media_base.
    site->put_page("/play/1.htm", "<script>url: musicUrl + 'x/y/abc.mp3',\r\n</script>");
    // A script line ending in a bare line feed gives no identifier.
    site->put_page("/play/2.htm", "<script>url: musicUrl + 'bare.mp3',\n</script>");

    search_and_resolve(sites.catalogue_base + "/DJlist/custom.htm");

    struct Row {
        const char* link;
        const char* name;
        Text mp3;
        const char* page_failure;  // UTF-8
    };
    // Pages 3 and 6 were never put, so the site answers 404 and the row keeps that failure. Page 2
    // came but named nothing, so it has no address and no failure.
    const Row rows[] = {
        {"/play/1.htm", "A", sites.media_base + "x/y/abc.mp3", ""},
        {"/play/2.htm", "BC D", Text(), ""},  // the page came, but named nothing
        {"/play/3.htm", "F", Text(), "无法读取曲目页 127.0.0.1：页面不存在（HTTP 404）"},
        {"/play/6.htm", "J", Text(), "无法读取曲目页 127.0.0.1：页面不存在（HTTP 404）"},
    };
    ASSERT_EQ(tracks().row_count(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(tracks().cell(row, kLinkColumn), Text(rows[row].link)) << row;
        EXPECT_EQ(tracks().cell(row, kNameColumn), Text(rows[row].name)) << row;
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusReady)) << row;
        EXPECT_EQ(tracks().cell(row, kMp3AddressColumn), rows[row].mp3) << row;
        // The failure is kept in the row's memory and is compared through its reason text, with an
        // empty string when there is none.
        const std::optional<PageFailure> failure = tracks().row(row)->memory.page_failure;
        EXPECT_EQ(failure ? cp936_to_utf8(page_failure_reason(*failure).view()) : std::string(),
                  rows[row].page_failure)
            << row;
    }
}

// An identifier holding a control character counts as none; spaces and
// double-byte characters whose bytes lie in the C1 range stay.
TEST_F(AppTest, IdentifiersWithControlCharactersGiveNoAddress) {
    start();
    const SiteAddresses sites = site->addresses();
    const struct {
        std::string identifier;
        bool kept;
    } pages[] = {
        {"a/b c", true},
        {"\xB2\xE2\xCA\xD4/\x81\x80\x9F\x9F", true},  // 测试/ and two characters in C1 bytes
        {"a\x1B]52;c;cm0gLXJm\x07", false},           // an escape sequence
        {"a\x7F", false},
        {"a\x9B"
         "31m",
         false},  // a lone C1 byte
        {"a\tb", false},
    };
    // Each identifier gets its own list row and track page c0, c1 and so on, so row i is checked
    // against pages[i].
    std::string list = std::string(kHeaderMarker) + "\n";
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const std::string link = "/play/c" + std::to_string(i) + ".htm";
        list += table_row(link, "T" + std::to_string(i));
        site->put_page(link,
                       "<script>url: musicUrl + '" + pages[i].identifier + ".mp3',\r\n</script>");
    }
    site->put_page("/DJlist/controls.htm", list + std::string(kPagerMarker));

    search_and_resolve(sites.catalogue_base + "/DJlist/controls.htm");

    ASSERT_EQ(tracks().row_count(), static_cast<int>(std::size(pages)));
    for (int row = 0; row < tracks().row_count(); ++row) {
        const auto& page = pages[row];
        // A kept identifier appears unchanged between media_base and ".mp3". A dropped one leaves
        // the cell empty.
        EXPECT_EQ(tracks().cell(row, kMp3AddressColumn),
                  page.kept ? sites.media_base + page.identifier + ".mp3" : Text())
            << row;
    }
}

TEST_F(AppTest, LinksThatLeaveTheSiteAreNotFollowedAndLongCellsAreCut) {
    start();
    const SiteAddresses sites = site->addresses();
    const std::string long_name(10000, 'N');
    // The first two links are expected to be marked off_site and never fetched, and the third name
    // is long enough to be cut.
    const std::string page = std::string(kHeaderMarker) + "\n" +
                             table_row("@127.0.0.1:1/play/1.htm", "moved host") +
                             table_row(".other.example/play/2.htm", "other host") +
                             table_row("/play/3.htm", long_name) + std::string(kPagerMarker);
    site->put_page("/DJlist/leaving.htm", page);
    site->put_page("/play/3.htm", "<script>url: musicUrl + 'ok.mp3',\r\n</script>");

    search_and_resolve(sites.catalogue_base + "/DJlist/leaving.htm");

    ASSERT_EQ(tracks().row_count(), 3);
    EXPECT_TRUE(tracks().cell(0, kMp3AddressColumn).empty());
    EXPECT_TRUE(tracks().cell(1, kMp3AddressColumn).empty());
    for (int row : {0, 1}) {
        EXPECT_EQ(tracks().row(row)->memory.page_failure,
                  PageFailure{.kind = PageFailure::Kind::off_site})
            << row;
    }
    EXPECT_EQ(tracks().cell(2, kMp3AddressColumn), sites.media_base + "ok.mp3");
    // Cells are cut to their first 4096 characters.
    EXPECT_EQ(tracks().cell(2, kNameColumn), Text(long_name.substr(0, 4096)));
    // The list page and the one track page on the site: nothing else.
    EXPECT_EQ(requests_to("catalogue").size(), 2u);
}

TEST_F(AppTest, PageWithoutEndMarkerGivesNoRowsAndNoResolveRequests) {
    start();
    // The row appended beforehand must be gone too, so a count of zero shows that the search
    // clears the list and adds nothing.
    tracks().append_row();  // the search clears what was there
    site->put_page("/DJlist/noend.htm", "<html>" + std::string(kHeaderMarker) +
                                            table_row("/play/1.htm", "A") + "</html>");
    search_and_resolve(site->addresses().catalogue_base + "/DJlist/noend.htm");
    EXPECT_EQ(tracks().row_count(), 0);
    // Only the list page was requested, so no track page was fetched.
    EXPECT_EQ(requests_to("catalogue").size(), 1u);
}

}  // namespace
}  // namespace vx::testing_support
