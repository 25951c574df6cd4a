// The keeper between a track list and a real store: the list kept as it
// changes and brought back, states and all, into a list nobody touched.

#include "app/collection/list_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/collection/collection_file.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Each test writes through one keeper inside a block and then reads back through a fresh keeper on
// the same file; in some blocks no flush comes last, yet the tests expect the list to be there, so
// they rely on the keeper ending to leave its list written.
class ListKeeperTest : public ::testing::Test {
  protected:
    // Every keeper in a test opens this one path; its subfolder is never created by the tests
    // themselves.
    fs::path file() const { return temp_.path() / "vellumix" / "collection.sqlite3"; }

    // Fills `tracks` with one row per state, as a search of `address` would.
    static void fill(TrackList& tracks, const Text& address,
                     const std::vector<TrackState>& states) {
        // A fill moves the list to a new generation, as the fill_if_untouched test shows, so
        // handles made after it must read generation() afresh.
        tracks.clear(address);
        for (std::size_t index = 0; index < states.size(); ++index) {
            // The list was just cleared, so row i holds link /play/i.htm and name "name i"; the
            // restored rows are checked against that link.
            const RowHandle row = tracks.append_row();
            tracks.set_cell(row, kLinkColumn, "/play/" + std::to_string(index) + ".htm");
            tracks.set_cell(row, kNameColumn, "name " + std::to_string(index));
            tracks.set_state(row, states[index]);
        }
    }
    // The list a fresh keeper brings back; waits for it.
    std::vector<TrackRow> restored() {
        // A list that nothing else has touched, so restore may fill it.
        TrackList tracks;
        // This is set by the restored callback and read only after flush returns.
        std::atomic<bool> came{false};
        ListKeeper keeper(
            file(), tracks,
            {.opened = {}, .restored = [&](const Text&) { came = true; }, .visited = {}});
        keeper.restore();
        // flush is what waits for the restore to land before the rows are read.
        keeper.flush();
        std::vector<TrackRow> rows;
        for (int index = 0; index < tracks.row_count(); ++index) {
            rows.push_back(*tracks.row(index));
        }
        // The restored callback must fire just when rows came back; an empty store gives no rows
        // and no call.
        EXPECT_EQ(came.load(), !rows.empty());
        return rows;
    }

    testing::TempFolder temp_;
};

// Only running downloads change on the way back: one with bytes received becomes stopped with its
// counts and loses paused, and one with none becomes ready. For example, Downloading{22, 100}
// comes back as Stopped{22, 100}.
TEST_F(ListKeeperTest, TheListComesBackWithWhatWasUnderWayStopped) {
    const std::vector<TrackState> states = {
        TrackReady{},
        TrackDownloading{.received = 22, .total = 100},
        TrackDownloading{.received = 0, .total = 100, .paused = true},
        TrackDownloading{.received = 5 << 20, .total = std::nullopt, .paused = true},
        TrackStopped{.received = 7, .total = 10},
        TrackDone{.unchanged = true},
        TrackFailed{.failure = failure_of(
                        FailureKind::not_audio,
                        {.http_status = 200,
                         .refused = RefusedBody{"text/html; charset=gbk", "<html>\x01&=%\xB2"}}),
                    .retries = 3},
        TrackFailed{.failure = failure_of(FailureKind::bad_address),
                    .no_address = true,
                    .page = PageFailure{.host = "www.example.com",
                                        .call = {WebAccessOutcome::Kind::answered, 404}}},
        TrackDone{.tags_left = TagsLeft::not_cp936},
        TrackCollected{},
        TrackUnmarked{},
    };
    const std::vector<TrackState> expected = {
        TrackReady{},
        TrackStopped{.received = 22, .total = 100},
        TrackReady{},  // nothing had arrived: nothing to go on from
        TrackStopped{.received = 5 << 20, .total = std::nullopt},
        TrackStopped{.received = 7, .total = 10},
        TrackDone{.unchanged = true},
        TrackFailed{.failure = failure_of(
                        FailureKind::not_audio,
                        {.http_status = 200,
                         .refused = RefusedBody{"text/html; charset=gbk", "<html>\x01&=%\xB2"}}),
                    .retries = 3},
        TrackFailed{.failure = failure_of(FailureKind::bad_address),
                    .no_address = true,
                    .page = PageFailure{.host = "www.example.com",
                                        .call = {WebAccessOutcome::Kind::answered, 404}}},
        TrackDone{.tags_left = TagsLeft::not_cp936},
        TrackCollected{},
        TrackUnmarked{},
    };
    {
        TrackList tracks;
        // The keeper exists before the fill, so it sees the list being written.
        ListKeeper keeper(file(), tracks);
        fill(tracks, "http://site/list", std::vector<TrackState>(states.size(), TrackReady{}));
        // This first write has all 11 rows ready; every state below is a later change.
        keeper.flush();
        // Changed after the list was first written: kept as they change.
        for (std::size_t index = 0; index < states.size(); ++index) {
            // Each handle is rebuilt from the current generation, since the fill moved it.
            tracks.set_state(RowHandle{tracks.generation(), static_cast<int>(index)},
                             states[index]);
        }
        // Only row 5 gets a saved file; row 1 is checked below to have none.
        tracks.set_saved_file(RowHandle{tracks.generation(), 5}, "/music/five.mp3");
    }
    const std::vector<TrackRow> rows = restored();
    ASSERT_EQ(rows.size(), states.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Tags each failure with its row index.
        SCOPED_TRACE(index);
        EXPECT_EQ(rows[index].state, expected[index]);
        EXPECT_EQ(rows[index].link, Text("/play/" + std::to_string(index) + ".htm"));
    }
    EXPECT_EQ(rows[5].memory.saved_file, fs::path("/music/five.mp3"));
    EXPECT_EQ(rows[1].memory.saved_file, std::nullopt);
}

// The list's host is written in upper case, and the first save names it in lower case yet still
// matches row 1, so case does not split a site. The second save is on port 4001, so it does not
// attach to row 0 of the port-4000 list.
TEST_F(ListKeeperTest, AListOfAnySiteComesBackWithItsSavesButAnEmptyWindowLeavesIt) {
    {
        TrackList tracks;
        ListKeeper keeper(file(), tracks);
        fill(tracks, "http://WWW.Other.example:4000/DJlist/index.htm",
             {TrackReady{}, TrackReady{}});
        // A save is the track page's: its list's site, then its link.
        keeper.track_saved({.link = "/play/1.htm",
                            .name = "name 1",
                            .mp3_address = "http://media.other.example:8588/1.mp3",
                            .folder = "/music",
                            .file_name = "name 1.mp3",
                            .size = 1,
                            .validator = {},
                            .site = "http://www.other.example:4000"});
        // The same link on another port is another track.
        keeper.track_saved({.link = "/play/0.htm",
                            .name = "name 0",
                            .mp3_address = "http://127.0.0.1/0.mp3",
                            .folder = "/music",
                            .file_name = "name 0.mp3",
                            .size = 1,
                            .validator = {},
                            .site = "http://www.other.example:4001"});
    }
    // A window that never searched leaves the last list as it was.
    {
        TrackList tracks;
        ListKeeper keeper(file(), tracks);
        // A flush of a list that was never filled must not write an empty list over the stored
        // one.
        keeper.flush();
    }
    const std::vector<TrackRow> rows = restored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].memory.earlier_save, std::nullopt);
    ASSERT_TRUE(rows[1].memory.earlier_save.has_value());
    EXPECT_EQ(rows[1].memory.earlier_save->file, fs::path("/music/name 1.mp3"));
}

TEST_F(ListKeeperTest, ARunWithoutAWindowRecordsItsVisitButLeavesTheLastList) {
    {
        TrackList tracks;
        ListKeeper keeper(file(), tracks);
        fill(tracks, "http://site/window", {TrackReady{}});
    }
    {
        TrackList tracks;
        // With left_alone, the keeper records visits but does not replace the last list; {} gives
        // it no callbacks.
        ListKeeper keeper(file(), tracks, {}, ListKeeper::LastList::left_alone);
        fill(tracks, "http://site/script", {TrackReady{}, TrackReady{}});
        // Reports the whole read of the script's two rows as a visit.
        keeper.list_read(tracks.generation());
        keeper.flush();
    }
    const std::vector<TrackRow> rows = restored();
    // The one row is the window's list, not the script's two.
    ASSERT_EQ(rows.size(), 1u);
    // The script's visit counts: its list's next visit is its second.
    TrackList tracks;
    int new_tracks = -1;
    ListKeeper keeper(
        file(), tracks,
        {.opened = {}, .restored = {}, .visited = [&](int, int fresh) { new_tracks = fresh; }});
    fill(tracks, "http://site/script", {TrackReady{}, TrackReady{}, TrackReady{}});
    keeper.list_read(tracks.generation());
    keeper.flush();
    // Of three rows, two were seen on the script's visit, so one is new and row 2 is the one
    // marked.
    EXPECT_EQ(new_tracks, 1);
    EXPECT_TRUE(tracks.marked(RowHandle{tracks.generation(), 2}));
}

// The MP3 address a row's page gave is learned for its track, whether the
// row was resolved before its visit was recorded or after, by a window and
// by a run without one alike.
TEST_F(ListKeeperTest, EachRowTeachesItsTracksMp3Address) {
    const std::string address = "http://m:8588/\xD2\xF4%.mp3";  // kept byte for byte
    // Each mode uses its own host so that the second pass's check is not polluted by the first's
    // addresses, which stay in the same file.
    for (const ListKeeper::LastList last_list :
         {ListKeeper::LastList::kept, ListKeeper::LastList::left_alone}) {
        const std::string list =
            last_list == ListKeeper::LastList::kept ? "http://w.test/list" : "http://r.test/list";
        {
            TrackList tracks;
            ListKeeper keeper(file(), tracks, {}, last_list);
            fill(tracks, list, {TrackReady{}, TrackReady{}, TrackReady{}});
            // Row 0's address comes before the visit is recorded and row 1's after, just before
            // the keeper ends; row 2 has none and so is not learned.
            tracks.set_cell(RowHandle{tracks.generation(), 0}, kMp3AddressColumn, address + "0");
            keeper.flush();
            keeper.list_read(tracks.generation());
            keeper.flush();
            tracks.set_cell(RowHandle{tracks.generation(), 1}, kMp3AddressColumn, address + "1");
        }
        OpenedCollection opened = open_collection_file(file(), 0);
        ASSERT_TRUE(opened.db);
        CollectionStore store(std::move(opened.db));
        const auto learned = store.track_addresses();
        ASSERT_TRUE(learned);
        std::vector<std::string> found;
        for (const TrackAddress& known : *learned) {
            if (known.identity.starts_with(list.substr(0, 13))) {
                found.push_back(known.identity + " " + known.mp3_address);
            }
        }
        std::sort(found.begin(), found.end());
        const std::string site = list.substr(0, 13);
        EXPECT_EQ(found, (std::vector<std::string>{site + "/play/0.htm " + address + "0",
                                                   site + "/play/1.htm " + address + "1"}));
    }
}

// The stored list is "old", but the new keeper's list is filled with "new" before restore, so the
// restore must give way.
TEST_F(ListKeeperTest, ASearchBegunBeforeTheListCameBackWins) {
    {
        TrackList tracks;
        ListKeeper keeper(file(), tracks);
        fill(tracks, "http://site/old", {TrackReady{}, TrackReady{}});
    }
    TrackList tracks;
    ListKeeper keeper(file(), tracks);
    // The generation from before the fill is the one a restore asks about.
    const std::uint64_t before = tracks.generation();
    fill(tracks, "http://site/new", {TrackDone{}});
    // The restore asks for the list as it was when the window opened.
    EXPECT_FALSE(tracks.fill_if_untouched(before, "http://site/old", {TrackRow{}}));
    keeper.restore();
    keeper.flush();
    // Neither the direct call nor the keeper's restore replaced the one-row new list.
    EXPECT_EQ(tracks.row_count(), 1);
    EXPECT_EQ(tracks.list_address(), Text("http://site/new"));
}

}  // namespace
}  // namespace vx
