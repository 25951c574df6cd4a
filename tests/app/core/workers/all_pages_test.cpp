/*
 * Tests the "all pages" search through the full app fixture. With all_pages set in the settings, a
 * search reads a list page, follows the links after its pager marker to further pages of the same
 * site, reads each page once in the order the links stand, and resolves the rows as they arrive.
 * The tests serve the demo site's lists or hand-built pages via put_page. They then check the
 * rows, their MP3 addresses, the catalogue requests recorded in order, the search outcome and the
 * hint shown under the rows. Further tests cover a failing page, Stop, Pause and Continue, and a
 * newer search started while an older one is still reading.
 */
#include <string>
#include <vector>

#include "app/core/list/track_name.h"
#include "app/core/site/list_page_kind.h"
#include "app/window/qt_text.h"
#include "app/window/track_list/track_list_view.h"
#include "tests/support/app_fixture.h"
#include "tests/support/stop_bound.h"

namespace vx::testing_support {
namespace {

using Kind = SearchOutcome::Kind;

// One track row: the link points at the track page and the span holds the name shown in the list.
std::string table_row(const std::string& link, const std::string& name) {
    return "<div class=\"DJnameLink\"><a href=\"" + link + "\" target=\"_blank\"><span class='n'>" +
           name + "</span></a></div>\r\n";
}

// A list page of kind 5 with one track per name and `pager` after the pager marker.
std::string list_page(const std::vector<std::string>& names, const std::string& pager) {
    std::string page = "<html>" + std::string(kHeaderMarker) + "\n";
    for (const std::string& name : names) {
        page += table_row("/play/" + name + ".htm", name);
    }
    // The pager links go after kPagerMarker. The test passes them as raw HTML so that odd quoting
    // and case can be tried.
    return page + "<tr>" + std::string(kPagerMarker) + pager + "</div></td></tr></html>";
}

class AllPagesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Every test starts with all_pages on. OffReadsTheFirstPageAlone and
        // ANewerSearchsListGetsNoneOfTheOlderOnesPages overwrite it.
        write_settings("[search]\nall_pages=true\n");
    }
    // The targets of the catalogue requests for list pages under `folder`, in order.
    std::vector<std::string> list_requests(const std::string& folder) const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : requests_to("catalogue")) {
            // The folder prefix keeps track-page requests under /play/ out, leaving the list pages
            // alone.
            if (request.target.starts_with(folder)) {
                targets.push_back(request.target);
            }
        }
        return targets;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int row = 0; row < tracks().row_count(); ++row) {
            out.push_back(tracks().cell(row, kNameColumn).str());
        }
        return out;
    }
    QString rows_hint() {
        // The view is found by its object name, kTrackList.
        return window->findChild<TrackListView*>(QString::fromUtf8(kTrackList))->rows_hint();
    }
    void put_track_page(const std::string& name) {
        // The served script yields the address media_base + "m/NAME.mp3", which
        // PagesInACircleAreReadOnceAndOtherHostsNever checks for every row.
        site->put_page("/play/" + name + ".htm",
                       "<script>url: musicUrl + 'm/" + name + ".mp3',\r\n</script>");
    }
};

// Every kind's demo list; albums (kind 4) have no pager and one page.
TEST_F(AllPagesTest, TheDemoListsAreReadPageByPageAndEveryRowResolved) {
    start(DemoSiteOptions{.tracks_per_page = 3});
    const SiteAddresses sites = site->addresses();
    for (int kind = 1; kind <= 5; ++kind) {
        search_and_resolve(site->list_page_address(kind));

        std::vector<DemoTrack> expected;
        std::vector<std::string> pages;
        // list_page_address(kind, page) is empty past the last page, so this collects the tracks
        // and target paths of every page in order.
        for (int page = 1; !site->list_page_address(kind, page).empty(); ++page) {
            const auto& on_page = site->tracks(kind, page);
            expected.insert(expected.end(), on_page.begin(), on_page.end());
            const std::string address = site->list_page_address(kind, page).str();
            // Strips catalogue_base, leaving the target path the server records, so pages compares
            // directly with list_requests.
            pages.push_back(address.substr(sites.catalogue_base.size()));
        }
        // With three tracks per page, kind 4 has a single page and every other kind has nine.
        ASSERT_EQ(pages.size(), kind == 4 ? 1u : 9u);
        ASSERT_EQ(tracks().row_count(), static_cast<int>(expected.size())) << kind;
        for (int row = 0; row < tracks().row_count(); ++row) {
            const DemoTrack& track = expected[static_cast<std::size_t>(row)];
            EXPECT_EQ(tracks().cell(row, kNameColumn), Text(track_name_from_page(track.name)))
                << kind << " " << row;
            EXPECT_EQ(tracks().cell(row, kMp3AddressColumn),
                      sites.media_base + track.media_id + ".mp3")
                << kind << " " << row;
        }
        // Page 1 links 2, 3 and 9; page 2 adds 4 before 9, page 3 adds 5, and
        // so on: each page once, in the site's order.
        const std::string folder = pages[0].substr(0, pages[0].rfind('/') + 1);
        EXPECT_EQ(list_requests(folder), pages) << kind;
        EXPECT_EQ(window->session().search_outcome().kind, Kind::found_tracks);
    }
}

TEST_F(AllPagesTest, OffReadsTheFirstPageAlone) {
    start(DemoSiteOptions{.tracks_per_page = 3});
    write_settings("[search]\nall_pages=false\n");
    search_and_resolve(site->list_page_address(5));
    EXPECT_EQ(tracks().row_count(), 3);
    EXPECT_EQ(list_requests("/DJlist/"), std::vector<std::string>{"/DJlist/index.htm"});
}

// A circle of pages, written in other forms, with links to another host and
// port: each page of the site is read once, in the order the links stand.
TEST_F(AllPagesTest, PagesInACircleAreReadOnceAndOtherHostsNever) {
    start();
    const SiteAddresses sites = site->addresses();
    const std::string base = sites.catalogue_base.str();  // http://127.0.0.1:port
    const std::string other_host = "http://localhost" + base.substr(base.rfind(':'));
    site->put_page("/c/index.htm",
                   list_page({"A1", "A2"},
                             "\n<A CLASS='p' HREF='index.htm'>1</A> <a title=x href=2.htm>2</a> "
                             "<a href=\"" +
                                 other_host +
                                 "/c/elsewhere.htm\">x</a> "
                                 "<a href=\"http://127.0.0.1:1/c/closed.htm\">y</a> "
                                 "<a data-role=\"next\" href=\"" +
                                 base + "/c/3.htm#rows\">3</a>"));
    site->put_page("/c/2.htm", list_page({"B1"},
                                         "<a href=\"/c/index.htm\">1</a>"
                                         "<a href='./3.htm'>3</a><a href=\"2.htm\">2</a>"));
    site->put_page("/c/3.htm", list_page({"C1", "C2"},
                                         "<a href=\"../c/2.htm\">2</a>"
                                         "<a href=\"index.htm?\">1</a>"
                                         "<a href=\"4.htm?from=3&amp;x=1\">4</a>"));
    // Its query makes it a page of its own.
    site->put_page("/c/4.htm?from=3&x=1", list_page({"D1"}, "<a href=\"index.htm\">1</a>"));
    for (const char* name : {"A1", "A2", "B1", "C1", "C2", "D1"}) {
        put_track_page(name);
    }

    search_and_resolve(Text(base + "/c/index.htm"));

    EXPECT_EQ(names(), (std::vector<std::string>{"A1", "A2", "B1", "C1", "C2", "D1"}));
    // Upper-case tags, unquoted attributes, "./", "../", a "#rows" fragment and an empty "?" all
    // lead to pages already read, so each is requested once. "&amp;" in the link becomes "&" in
    // the request.
    EXPECT_EQ(list_requests("/c/"), (std::vector<std::string>{"/c/index.htm", "/c/2.htm",
                                                              "/c/3.htm", "/c/4.htm?from=3&x=1"}));
    for (int row = 0; row < tracks().row_count(); ++row) {
        EXPECT_EQ(tracks().cell(row, kMp3AddressColumn),
                  sites.media_base + "m/" + names()[static_cast<std::size_t>(row)] + ".mp3")
            << row;
    }
}

// Page 1 links 2, 3 and 4, and page 2 adds 5. Page 3 is never put, so the server answers 404.
TEST_F(AllPagesTest, AFailingThirdPageEndsTheReadingAndKeepsTheRows) {
    start();
    site->put_page("/f/1.htm", list_page({"P1"},
                                         "<a href=\"2.htm\">2</a><a href=\"3.htm\">3</a>"
                                         "<a href=\"4.htm\">4</a>"));
    site->put_page("/f/2.htm",
                   list_page({"P2a", "P2b"}, "<a href=\"3.htm\">3</a><a href=\"5.htm\">5</a>"));
    site->put_page("/f/4.htm", list_page({"P4"}, ""));
    for (const char* name : {"P1", "P2a", "P2b"}) {
        put_track_page(name);
    }
    search_and_resolve(site->addresses().catalogue_base + "/f/1.htm");

    EXPECT_EQ(names(), (std::vector<std::string>{"P1", "P2a", "P2b"}));
    // Reading stops at the failing page 3, so page 4 is never requested even though it exists.
    // That failing page is the third one read, and five pages (1 to 5) were known by then, which
    // gives page 3 and pages 5 below.
    EXPECT_EQ(list_requests("/f/"), (std::vector<std::string>{"/f/1.htm", "/f/2.htm", "/f/3.htm"}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(tracks().cell(row, kMp3AddressColumn).empty()) << row;
    }
    const SearchOutcome outcome = window->session().search_outcome();
    EXPECT_EQ(outcome.kind, Kind::http_error);
    EXPECT_EQ(outcome.http_status, 404);
    EXPECT_EQ(outcome.page, 3);
    EXPECT_EQ(outcome.pages, 5);
    // "列表页返回 HTTP 404", under the rows
    EXPECT_TRUE(wait_for([&] { return rows_hint() == QString::fromUtf8("列表页返回 HTTP 404"); }))
        << rows_hint().toStdString();
}

TEST_F(AllPagesTest, StopDuringTheReadingEndsBothWorkersAndKeepsTheRows) {
    start();
    site->put_page("/s/1.htm", list_page({"S1"}, "<a href=\"2.htm\">2</a><a href=\"3.htm\">3</a>"));
    site->put_page("/s/2.htm", list_page({"S2"}, ""));
    // Page 3 hangs, so the search worker stays inside that request until Stop.
    site->set_fault("/s/3.htm", Fault::hang);
    set_address(site->addresses().catalogue_base + "/s/1.htm");
    click(kSearchButton);
    ASSERT_TRUE(wait_for([&] { return list_requests("/s/").size() == 3; }));
    // "正在读取列表页 3/3…"
    EXPECT_TRUE(wait_for([&] { return rows_hint() == QString::fromUtf8("正在读取列表页 3/3…"); }))
        << rows_hint().toStdString();
    const auto search = worker_slots().search_thread();
    const auto resolve = worker_slots().worker_thread();
    // The search and its resolve run are separate workers, and Stop must end both within
    // kTransferStopBound.
    ASSERT_NE(search, resolve);

    // The resolve run has its rows done and waits for more: Stop reaches it
    // there as it reaches the search inside its request.
    const auto clicked = std::chrono::steady_clock::now();
    click(kStopButton);
    EXPECT_TRUE(wait_ended(search));
    EXPECT_TRUE(wait_ended(resolve));
    const auto took = std::chrono::steady_clock::now() - clicked;
    EXPECT_LT(took, testing::kTransferStopBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(names(), (std::vector<std::string>{"S1", "S2"}));
    // Nothing is left to tell: the rows read stay, and no hint stands over them.
    EXPECT_TRUE(wait_for([&] { return rows_hint().isEmpty(); }));
}

TEST_F(AllPagesTest, PauseHoldsTheReadingAndContinueFinishesIt) {
    using namespace std::chrono_literals;
    start(DemoSiteOptions{.tracks_per_page = 2});
    // Each reply takes 40 ms, so Pause lands while the nine pages (two tracks each, eighteen rows)
    // are still being read.
    site->set_delay(40ms);
    set_address(site->list_page_address(5));
    click(kSearchButton);
    ASSERT_TRUE(wait_for([&] { return list_requests("/DJlist/").size() >= 2; }));
    click(kPauseButton);
    keep_running(300ms);  // a request under way when paused may still land
    const std::size_t requests = list_requests("/DJlist/").size();
    const int rows = tracks().row_count();
    // After the settling time nothing more may arrive: no new request and no new row while paused.
    keep_running(400ms);
    EXPECT_EQ(list_requests("/DJlist/").size(), requests);
    EXPECT_EQ(tracks().row_count(), rows);
    EXPECT_LT(requests, 9u);

    // A second click on the same button continues, and the reading must then finish all nine pages
    // and resolve every row.
    click(kPauseButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_EQ(list_requests("/DJlist/").size(), 9u);
    EXPECT_EQ(tracks().row_count(), 18);
    for (int row = 0; row < 18; ++row) {
        EXPECT_FALSE(tracks().cell(row, kMp3AddressColumn).empty()) << row;
    }
}

// A newer search clears the list: the older one's later pages and its resolve
// run leave the new list alone.
TEST_F(AllPagesTest, ANewerSearchsListGetsNoneOfTheOlderOnesPages) {
    using namespace std::chrono_literals;
    start(DemoSiteOptions{.tracks_per_page = 4});
    site->set_delay(30ms);
    set_address(site->list_page_address(5));
    click(kSearchButton);
    ASSERT_TRUE(wait_for([&] { return list_requests("/DJlist/").size() >= 2; }));
    const auto older_search = worker_slots().search_thread();
    const auto older_resolve = worker_slots().worker_thread();

    // The newer search reads one page of kind 1 only, giving four rows.
    write_settings("[search]\nall_pages=false\n");
    search_and_resolve(site->list_page_address(1));
    ASSERT_TRUE(wait_ended(older_search));
    ASSERT_TRUE(wait_ended(older_resolve));

    const std::vector<DemoTrack>& expected = site->tracks(1);
    ASSERT_EQ(tracks().row_count(), 4);
    for (int row = 0; row < 4; ++row) {
        const DemoTrack& track = expected[static_cast<std::size_t>(row)];
        EXPECT_EQ(tracks().cell(row, kNameColumn), Text(track_name_from_page(track.name))) << row;
        std::size_t visits = 0;
        for (const RecordedRequest& request : requests_to("catalogue")) {
            visits += request.target == track.link.str() ? 1 : 0;
        }
        // Each new row's track page is requested exactly once, by the newer resolve run. The older
        // run never reaches the new rows.
        EXPECT_EQ(visits, 1u) << row;
    }
    // The older search ended at its next page.
    EXPECT_LT(list_requests("/DJlist/").size(), 9u);
}

}  // namespace
}  // namespace vx::testing_support
