// Transfers side by side: a resolve run and Download all with more than one
// lane, driven through the real window against the demo site.

#include <chrono>
#include <set>
#include <string>

#include <QAction>
#include <QMenu>

#include "app/core/list/track_file_name.h"
#include "app/core/list/track_name.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_words.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

// Fixture for the lane tests: every test starts the demo site with eight tracks on list 1, so lane
// counts of one, three or four always leave rows waiting, and the limit shows in the request
// counts.
class LanesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        DemoSiteOptions options;
        options.tracks_per_page = 8;
        start(options);
    }

    // Every test uses list 1, and add_rows appends it in this order, so row i is list()[i].
    const std::vector<DemoTrack>& list() const { return site->tracks(1); }
    std::string media_target(const DemoTrack& track) const {
        return "/" + track.media_id.str() + ".mp3";
    }
    // Fills the track list directly instead of searching: each row gets its name, an MP3 address
    // built from media_base and media_id, and Ready, so Download all can take it without a resolve
    // run.
    void add_rows() {
        for (const DemoTrack& track : list()) {
            const RowHandle row = tracks().append_row();
            tracks().set_cell(row, kNameColumn, Text(track_name_from_page(track.name)));
            tracks().set_cell(row, kMp3AddressColumn,
                              site->addresses().media_base + track.media_id + ".mp3");
            tracks().set_state(row, TrackReady{});
        }
    }
    std::set<std::string> expected_files() const {
        std::set<std::string> names;
        for (const DemoTrack& track : list()) {
            names.insert(track_file_name(track_name_from_page(track.name)).value());
        }
        return names;
    }
    // Chooses `count` under the track list menu's `submenu`, as a click would.
    void choose(const char* submenu, int count) {
        // Only actions titled `submenu` that carry a submenu are searched; triggering the matching
        // choice runs what a user's click would. If nothing matches, ADD_FAILURE records a
        // non-fatal failure and the test goes on.
        const auto menu = window->track_list_menu();
        for (QAction* title : menu->actions()) {
            if (title->text() != QString::fromUtf8(submenu) || title->menu() == nullptr) {
                continue;
            }
            for (QAction* choice : title->menu()->actions()) {
                if (choice->text() == QString::number(count)) {
                    choice->trigger();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no " << count << " under " << submenu;
    }
    // Status words in row order, for comparison with a vector of one expected word per track.
    std::vector<Text> statuses() {
        std::vector<Text> cells;
        for (int row = 0; row < tracks().row_count(); ++row) {
            cells.push_back(status_text(tracks().state(row)));
        }
        return cells;
    }
};

// Every track page hangs, so with four resolve lanes exactly five catalogue requests arrive: the
// list page and four track pages. Holding 300 ms more shows that no fifth starts while those four
// are unanswered.
TEST_F(LanesTest, AResolveRunKeepsItsCountOfPagesInFlight) {
    write_settings("[network]\nparallel_resolves=4\n");
    for (const DemoTrack& track : list()) {
        site->set_fault(track.link.str(), Fault::hang);
    }
    set_address(site->list_page_address(1));
    click(kSearchButton);
    // The list page, then four track pages and no more while they hang.
    ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() == 5; }));
    keep_running(300ms);
    EXPECT_EQ(requests_to("catalogue").size(), 5u);

    const auto resolve = worker_slots().worker_thread();
    const auto stopped_at = std::chrono::steady_clock::now();
    click(kStopButton);
    ASSERT_TRUE(wait_ended(resolve, 2s));
    // The bound checks that Stop cuts through the hung requests, not merely that the run ends
    // eventually.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 500ms);
    for (int row = 0; row < tracks().row_count(); ++row) {
        EXPECT_TRUE(tracks().cell(row, kMp3AddressColumn).empty()) << row;
    }
}

TEST_F(LanesTest, AResolveRunOnFourLanesResolvesEveryRowOnce) {
    write_settings("[network]\nparallel_resolves=4\n");
    search_and_resolve(site->list_page_address(1));
    ASSERT_EQ(tracks().row_count(), static_cast<int>(list().size()));
    for (int row = 0; row < tracks().row_count(); ++row) {
        EXPECT_EQ(
            tracks().cell(row, kMp3AddressColumn),
            site->addresses().media_base + list()[static_cast<std::size_t>(row)].media_id + ".mp3")
            << row;
    }
    // One request per track page plus the list page: no page was fetched by two lanes.
    EXPECT_EQ(requests_to("catalogue").size(), list().size() + 1);
}

TEST_F(LanesTest, PauseHoldsEveryLaneAndContinueFinishesTheRest) {
    write_settings("[network]\nparallel_downloads=3\n");
    add_rows();
    // Each media answer waits 300 ms, so the three lanes' requests are still open when Pause
    // comes.
    site->set_delay(300ms);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() >= 3; }));
    click(kPauseButton);
    keep_running(100ms);  // what was under way when the click came
    const std::size_t asked = requests_to("media").size();
    EXPECT_GE(asked, 3u);
    // 900 ms is long enough for the delayed answers to arrive; the count must stay at `asked`.
    keep_running(900ms);  // the answers arrive; no lane asks for more
    EXPECT_EQ(requests_to("media").size(), asked);

    // The delay is cleared before Continue, so the remaining rows finish quickly.
    site->set_delay(0ms);
    click(kPauseButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_EQ(statuses(), std::vector<Text>(list().size(), Text(kStatusDone)));
    EXPECT_EQ(files(), expected_files());
    // Exactly one request per track: nothing fetched before the pause was asked for again.
    EXPECT_EQ(requests_to("media").size(), list().size());
}

TEST_F(LanesTest, StopEndsEveryLaneAndTheRowsAreReadyAgain) {
    write_settings("[network]\nparallel_downloads=3\n");
    add_rows();
    // Every media request hangs, so three lanes mean three open requests and no more.
    for (const DemoTrack& track : list()) {
        site->set_fault(media_target(track), Fault::hang);
    }
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() == 3; }));
    keep_running(200ms);
    EXPECT_EQ(requests_to("media").size(), 3u);

    const auto download = worker_slots().worker_thread();
    const auto stopped_at = std::chrono::steady_clock::now();
    click(kStopButton);
    ASSERT_TRUE(wait_ended(download, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 500ms);
    keep_running(100ms);
    EXPECT_EQ(statuses(), std::vector<Text>(list().size(), Text(kStatusReady)));
    // Stopped transfers leave no file under any track's final name.
    EXPECT_TRUE(track_files().empty());
}

// A new count reaches a Download all under way: lanes are added at once.
TEST_F(LanesTest, MoreLanesChosenDuringARunStartAtOnceAndStopStillEndsThemAll) {
    // No lane count is written here, so the run starts with one lane and exactly one request.
    add_rows();
    for (const DemoTrack& track : list()) {
        site->set_fault(media_target(track), Fault::hang);
    }
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() == 1; }));
    keep_running(200ms);
    EXPECT_EQ(requests_to("media").size(), 1u);

    // Choosing three under the download count submenu mid-run must add two lanes at once, while
    // the first still hangs.
    choose("同时下载", 3);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() == 3; }, 2s));
    keep_running(200ms);
    EXPECT_EQ(requests_to("media").size(), 3u);

    const auto download = worker_slots().worker_thread();
    click(kStopButton);
    ASSERT_TRUE(wait_ended(download, 2s));
    keep_running(100ms);
    EXPECT_EQ(statuses(), std::vector<Text>(list().size(), Text(kStatusReady)));
}

TEST_F(LanesTest, MoreResolveLanesChosenDuringARunStartAtOnce) {
    // All track pages hang and no resolve count is set, so after the list page only one track page
    // is asked for.
    for (const DemoTrack& track : list()) {
        site->set_fault(track.link.str(), Fault::hang);
    }
    set_address(site->list_page_address(1));
    click(kSearchButton);
    // The list page, then one track page at a time.
    ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() == 2; }));
    keep_running(200ms);
    EXPECT_EQ(requests_to("catalogue").size(), 2u);

    // Four resolve lanes: three more pages are asked for at once, five requests in all.
    choose("同时解析", 4);
    ASSERT_TRUE(wait_for([&] { return requests_to("catalogue").size() == 5; }, 2s));
    keep_running(200ms);
    EXPECT_EQ(requests_to("catalogue").size(), 5u);

    const auto resolve = worker_slots().worker_thread();
    click(kStopButton);
    ASSERT_TRUE(wait_ended(resolve, 2s));
}

// Fewer lanes: those over the count end after their current row, and the
// run goes on with the rest.
TEST_F(LanesTest, FewerLanesChosenDuringARunEndAfterTheirRow) {
    write_settings("[network]\nparallel_downloads=3\n");
    add_rows();
    // 150 ms per answer sets the spacing that the check below relies on, with 10 ms of slack for
    // timing.
    site->set_delay(150ms);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() >= 3; }));
    choose("同时下载", 1);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_EQ(statuses(), std::vector<Text>(list().size(), Text(kStatusDone)));

    // After the rows under way when the choice came, one request at a time.
    std::vector<RecordedRequest> media = requests_to("media");
    ASSERT_EQ(media.size(), list().size());
    // Starting at index 4: the first three requests came together from three lanes, and the fourth
    // may follow any of them as the lone lane frees up. From there each pair comes from one lane,
    // so at least one delayed answer apart; with eight tracks, gaps 3→4 to 6→7 are checked.
    for (std::size_t i = 4; i < media.size(); ++i) {
        EXPECT_GE(media[i].at - media[i - 1].at, 140ms) << i;
    }
}

// Every transfer is cut off and the first one hangs, so no file can be complete when the window
// closes; close must return within 1 s with the download finished and nothing under a final name.
TEST_F(LanesTest, ClosingLeavesNoFileUnderAFinalName) {
    write_settings("[network]\nparallel_downloads=3\n");
    add_rows();
    for (const DemoTrack& track : list()) {
        site->set_fault(media_target(track), Fault::cut_off);
    }
    site->set_fault(media_target(list()[0]), Fault::hang);
    // Shown so that close() goes through the window's close handling.
    window->show();
    click(kDownloadAllButton);
    const auto download = worker_slots().worker_thread();
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() >= 3; }));

    const auto closed_at = std::chrono::steady_clock::now();
    window->close();
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 1s);
    // Already finished the moment close returns: closing waits for the workers instead of leaving
    // them running.
    EXPECT_TRUE(download->finished());
    EXPECT_TRUE(track_files().empty());
}

}  // namespace
}  // namespace vx::testing_support
