#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "app/core/site/list_page_kind.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_words.h"
#include "text/codepage.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

std::string path_of(const Text& address, const SiteAddresses& sites) {
    return address.str().substr(sites.catalogue_base.size());
}

std::vector<Text> column(const TrackList& tracks, int column) {
    std::vector<Text> cells;
    for (int row = 0; row < tracks.row_count(); ++row) {
        cells.push_back(tracks.cell(row, column));
    }
    return cells;
}

class TransportTest : public AppTest {
  protected:
    // A search of 12 tracks whose resolve run has made a few requests, slowly.
    void start_slow_resolve_run() {
        DemoSiteOptions options;
        options.tracks_per_page = 12;
        start(options);
        site->set_delay(15ms);
        set_address(site->list_page_address(1));
        click(kSearchButton);
        ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() >= 4; }));
    }

    // Clicks Stop and waits for every worker the slots held to end; the time
    // from the click until the last of them had ended. A worker that never
    // ends fails the test and counts as the time waited.
    std::chrono::milliseconds stop_and_time() {
        const std::shared_ptr<Worker> workers[] = {worker_slots().search_thread(),
                                                   worker_slots().worker_thread()};
        const auto clicked = std::chrono::steady_clock::now();
        click(kStopButton);
        for (const std::shared_ptr<Worker>& worker : workers) {
            if (worker != nullptr) {
                EXPECT_TRUE(wait_ended(worker, 5s));
            }
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - clicked);
    }

    // A search of 6 tracks whose resolve run hangs on the fourth track page,
    // and a Download all pressed once it hangs; returns when the three rows
    // before it are saved.
    void download_while_resolve_hangs() {
        DemoSiteOptions options;
        options.tracks_per_page = 6;
        start(options);
        site->set_fault(site->tracks(1)[3].link.str(), Fault::hang);
        set_address(site->list_page_address(1));
        click(kSearchButton);
        ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() == 5; }));
        resolve = worker_slots().worker_thread();
        click(kDownloadAllButton);
        download = worker_slots().worker_thread();
        ASSERT_TRUE(wait_for([&] { return track_files().size() == 3u; }));
    }

    // For workers started here rather than through the window.
    LiveTransferSettings transfers;
    std::shared_ptr<Worker> resolve;
    std::shared_ptr<Worker> download;
};

// Stop ends what runs well within this, though a transfer may be under way;
// far enough above the usual few milliseconds not to flake on a busy machine.
constexpr auto kStopBound = 500ms;

TEST_F(TransportTest, PauseAndStopBeforeAnySearch) {
    start();
    click(kPauseButton);
    EXPECT_EQ(pause_caption(), kCaptionContinue);
    click(kStopButton);
    EXPECT_EQ(pause_caption(), kCaptionContinue);
    click(kPauseButton);
    EXPECT_EQ(pause_caption(), kCaptionPause);
    EXPECT_EQ(worker_slots().search_thread(), nullptr);
    EXPECT_EQ(worker_slots().worker_thread(), nullptr);

    // The click decides by the toggle alone, not by what the caption says.
    window->findChild<QPushButton*>(QString::fromUtf8(kPauseButton))->setText("x");
    click(kPauseButton);
    EXPECT_EQ(window->control_values().pause_toggle(), PauseToggle::resume);
    EXPECT_EQ(pause_caption(), kCaptionContinue);
    EXPECT_TRUE(site->requests().empty());
}

TEST_F(TransportTest, PauseHoldsTheWorkersUntilContinue) {
    start_slow_resolve_run();
    click(kPauseButton);
    EXPECT_EQ(pause_caption(), kCaptionContinue);
    keep_running(100ms);  // what was under way when the click came

    const std::size_t requests = site->requests().size();
    const std::vector<Text> addresses = column(tracks(), kMp3AddressColumn);
    EXPECT_TRUE(addresses.back().empty());
    keep_running(300ms);
    EXPECT_EQ(site->requests().size(), requests);
    EXPECT_EQ(column(tracks(), kMp3AddressColumn), addresses);

    click(kPauseButton);
    EXPECT_EQ(pause_caption(), kCaptionPause);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    for (const Text& address : column(tracks(), kMp3AddressColumn)) {
        EXPECT_NE(address, site->addresses().media_base + ".mp3");
    }
}

TEST_F(TransportTest, StopEndsTheWorkersForGood) {
    start_slow_resolve_run();
    const auto took = stop_and_time();
    EXPECT_LT(took, kStopBound) << took.count() << " ms";
    EXPECT_EQ(pause_caption(), kCaptionPause);

    const std::size_t requests = site->requests().size();
    const std::vector<Text> addresses = column(tracks(), kMp3AddressColumn);
    keep_running(300ms);
    EXPECT_EQ(site->requests().size(), requests);
    EXPECT_EQ(column(tracks(), kMp3AddressColumn), addresses);
    EXPECT_TRUE(addresses.back().empty());
}

TEST_F(TransportTest, StoppedSearchStartsNoResolveRun) {
    start();
    const Text address = site->list_page_address(2);
    site->set_fault(path_of(address, site->addresses()), Fault::hang);
    set_address(address);
    click(kSearchButton);
    ASSERT_TRUE(wait_for([&] { return !requests_to("catalogue").empty(); }));
    const auto took = stop_and_time();
    EXPECT_LT(took, kStopBound) << took.count() << " ms";
    keep_running(50ms);
    EXPECT_EQ(worker_slots().worker_thread(), nullptr);
    EXPECT_EQ(tracks().row_count(), 0);
}

TEST_F(TransportTest, StopEndsADownloadInTheMiddleOfItsTransfers) {
    DemoSiteOptions options;
    options.tracks_per_page = 6;
    options.mp3_size = 4 << 20;
    start(options);
    search_and_resolve(site->list_page_address(1));
    // Every media response waits before it starts: a Stop lands in a transfer.
    site->set_delay(200ms);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return !requests_to("media").empty(); }));
    const auto took = stop_and_time();
    EXPECT_LT(took, kStopBound) << took.count() << " ms";

    const std::size_t requests = requests_to("media").size();
    keep_running(300ms);
    EXPECT_EQ(requests_to("media").size(), requests);
    EXPECT_NE(status_text(tracks().state(5)), Text(kStatusDone));
}

TEST_F(TransportTest, SearchClickedTwiceWhilePaused) {
    DemoSiteOptions options;
    options.tracks_per_page = 4;
    start(options);
    // Paused with empty slots: new searches still run.
    click(kPauseButton);
    set_address(site->list_page_address(3));
    click(kSearchButton);
    const auto first = worker_slots().search_thread();
    click(kSearchButton);
    const auto second = worker_slots().search_thread();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);

    ASSERT_TRUE(wait_ended(first));
    ASSERT_TRUE(wait_ended(second));
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    // Both cleared and filled the same list: it holds the rows appended since
    // the last clear, the later search's four and up to four of the other's,
    // each row complete.
    const int rows = tracks().row_count();
    EXPECT_TRUE(rows >= 4 && rows <= 8) << rows;
    for (int row = 0; row < rows; ++row) {
        EXPECT_FALSE(tracks().cell(row, kNameColumn).empty());
        EXPECT_FALSE(tracks().cell(row, kLinkColumn).empty());
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusReady));
    }
    EXPECT_EQ(pause_caption(), kCaptionContinue);
}

// Download all pressed during a resolve run takes the rows as their
// addresses arrive; rows the run has still to reach wait for it, and Stop
// ends both.
TEST_F(TransportTest, DownloadAllDuringAResolveRunWaitsForTheRowsItWillReach) {
    ASSERT_NO_FATAL_FAILURE(download_while_resolve_hangs());
    EXPECT_NE(download, resolve);
    keep_running(300ms);
    EXPECT_FALSE(download->finished());  // rows 3 to 5 wait for their pages
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(status_text(tracks().state(row)), Text(row < 3 ? kStatusDone : kStatusReady))
            << row;
    }
    EXPECT_EQ(requests_to("media").size(), 3u);

    click(kStopButton);
    ASSERT_TRUE(wait_ended(download));
    ASSERT_TRUE(wait_ended(resolve));
    for (int row = 3; row < 6; ++row) {
        EXPECT_TRUE(is_due(tracks().state(row))) << row;
    }
    EXPECT_EQ(track_files().size(), 3u);
}

// A new search clears the list: the rows a Download all still waited for
// are dropped with it, and the run ends.
TEST_F(TransportTest, ANewSearchDropsTheRowsADownloadAllWaitsFor) {
    ASSERT_NO_FATAL_FAILURE(download_while_resolve_hangs());
    set_address(site->list_page_address(2));
    window->session().search(RunChoices{.download_folder = program_dir});
    ASSERT_TRUE(wait_ended(download));
    EXPECT_EQ(requests_to("media").size(), 3u);
    EXPECT_EQ(track_files().size(), 3u);
    click(kStopButton);  // the hung page's run too
}

// Two tracks of one name, their pages still unread as Download all starts:
// each is saved under a name of its own, the second numbered, never over
// the first.
TEST_F(TransportTest, NamesakesWaitForTheirAddressesAndKeepFilesOfTheirOwn) {
    DemoSiteOptions options;
    options.tracks_per_page = 4;
    options.track_page_delay = 200ms;
    start(options);
    const std::vector<DemoTrack>& listed = site->tracks(1);
    const auto row = [](const DemoTrack& track, const std::string& name) {
        return "<div class=\"DJnameLink\"><a href=\"" + track.link.str() +
               "\" target=\"_blank\"><span class='n'>" + name + "</span></a></div>\r\n";
    };
    site->put_page("/DJlist/same.htm", "<html>\r\n" + std::string(kHeaderMarker) + "\n" +
                                           row(listed[0], "Same") + row(listed[1], "Other") +
                                           row(listed[2], "Same") + std::string(kPagerMarker) +
                                           "</html>");
    set_address(site->addresses().catalogue_base + "/DJlist/same.htm");
    click(kSearchButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));

    EXPECT_EQ(track_files(), (std::set<std::string>{"Same.mp3", "Other.mp3", "Same (2).mp3"}));
    EXPECT_EQ(file_content("Same.mp3"), site->mp3_file(listed[0]));
    EXPECT_EQ(file_content("Same (2).mp3"), site->mp3_file(listed[2]));
}

// Once the resolve run ends, rows it left without an address fail with
// their reason, and the others are saved.
TEST_F(TransportTest, RowsTheResolveRunLeftWithoutAnAddressFailOnceItEnds) {
    DemoSiteOptions options;
    options.tracks_per_page = 6;
    start(options);
    const std::vector<DemoTrack>& expected = site->tracks(1);
    site->set_delay(40ms);
    site->set_fault(expected[4].link.str(), Fault::not_found);
    set_address(site->list_page_address(1));
    click(kSearchButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() >= 2; }));
    click(kDownloadAllButton);
    const auto download = worker_slots().worker_thread();
    ASSERT_TRUE(wait_ended(download, 30s));
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(status_text(tracks().state(row)), Text(row != 4 ? kStatusDone : kStatusFailed))
            << row;
    }
    EXPECT_THAT(cp936_to_utf8(status_tip(4).view()), ::testing::HasSubstr("无法读取曲目页"));
    EXPECT_EQ(track_files().size(), 5u);
}

// Stand-in routines for the race at the end of a search: the starter has
// passed its last check when Pause comes, and only then starts its follower.
std::atomic<bool> g_starter_go{false};
std::atomic<int> g_held_steps{0};

void held_worker(const WorkerContext& context) {
    while (context.control.wait_while_paused()) {
        ++g_held_steps;
        std::this_thread::sleep_for(1ms);
    }
}

void follower(const WorkerContext& context) {
    context.control.wait_while_paused();
}

void late_starter(const WorkerContext& context) {
    while (!g_starter_go) {
        std::this_thread::sleep_for(1ms);
    }
    context.env.worker_slots.start(Slot::worker_thread, context.env, follower, &context.control);
}

TEST_F(TransportTest, PausedStarterStartsNothingUntilContinue) {
    start();
    g_starter_go = false;
    g_held_steps = 0;
    const WorkerEnvironment env{site->addresses(), program_dir, tracks(), window->control_values(),
                                worker_slots(),    transfers,   {}};
    const auto held = worker_slots().start(Slot::worker_thread, env, held_worker);
    const auto starter = worker_slots().start(Slot::search_thread, env, late_starter);
    ASSERT_TRUE(wait_for([] { return g_held_steps > 0; }));

    click(kPauseButton);
    g_starter_go = true;
    keep_running(100ms);
    // Paused, the starter does not advance: the slot still holds what Pause held.
    EXPECT_EQ(worker_slots().worker_thread(), held);

    click(kPauseButton);
    ASSERT_TRUE(wait_ended(starter));
    EXPECT_NE(worker_slots().worker_thread(), held);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    // What Continue resumed goes on, though it has left its slot since.
    const int steps = g_held_steps;
    EXPECT_TRUE(wait_for([&] { return g_held_steps > steps; }, 1s));
}

}  // namespace
}  // namespace vx::testing_support
