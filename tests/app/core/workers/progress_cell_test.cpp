// A row's progress cell and its worker's pause, without a transfer: the pause
// reaches the row though no byte arrives to carry it, and not once the row's
// final state is due.

#include "app/core/workers/progress_cell.h"

#include <gtest/gtest.h>

#include <variant>

namespace vx {
namespace {

class ProgressCellTest : public ::testing::Test {
  protected:
    ProgressCellTest() : row(tracks.append_row()) { tracks.set_state(row, TrackReady{}); }

    TrackState state() const { return tracks.state(row.row); }
    TrackDownloading downloading() const {
        const TrackState now = state();
        const auto* shown = std::get_if<TrackDownloading>(&now);
        return shown != nullptr ? *shown : TrackDownloading{.received = 999};
    }

    TrackList tracks;
    TransferControl control;
    const RowHandle row;
};

TEST_F(ProgressCellTest, APauseBeforeTheFirstByteLeavesTheRowAsItWas) {
    ProgressCell cell(tracks, row, control);
    control.pause();
    control.resume();
    EXPECT_EQ(state(), TrackState{TrackReady{}});
}

TEST_F(ProgressCellTest, PauseAndResumeReachAShownRowAtOnce) {
    ProgressCell cell(tracks, row, control);
    cell.show({.received = 37, .total = 100});
    cell.flush();  // as a retry's wait shows it: no speed
    EXPECT_EQ(downloading(), (TrackDownloading{.received = 37, .total = 100}));

    control.pause();
    EXPECT_EQ(downloading(), (TrackDownloading{.received = 37, .total = 100, .paused = true}));
    // Bytes that were on their way when Pause came still show as paused.
    cell.show({.received = 40, .total = 100});
    cell.flush();
    EXPECT_EQ(downloading(), (TrackDownloading{.received = 40, .total = 100, .paused = true}));

    control.resume();
    EXPECT_EQ(downloading(), (TrackDownloading{.received = 40, .total = 100}));

    // Closed: the row's final state is the worker's to write.
    cell.close();
    tracks.set_state(row, TrackDone{});
    control.pause();
    EXPECT_EQ(state(), TrackState{TrackDone{}});
}

TEST_F(ProgressCellTest, ACellMadeWhileItsWorkerIsPausedShowsPaused) {
    control.pause();
    ProgressCell cell(tracks, row, control);
    cell.show({.received = 5, .total = std::nullopt});
    cell.flush();
    EXPECT_TRUE(downloading().paused);
}

}  // namespace
}  // namespace vx
