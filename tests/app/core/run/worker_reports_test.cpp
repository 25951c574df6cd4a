// What the workers report to the window: the latest search's outcome, and
// each Download all run's counts, told once per change.

#include "app/core/run/worker_reports.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using Kind = SearchOutcome::Kind;
using End = DownloadRunReport::End;

// Each SearchReport marks the outcome as searching when it is made. Only the newest report's
// ended() is kept, so the older report's later found_tracks is dropped.
TEST(WorkerReports, OnlyTheLatestSearchSaysHowTheListCameToBe) {
    WorkerReports reports;
    EXPECT_EQ(reports.search_outcome().kind, Kind::not_searched);
    {
        SearchReport older(&reports);
        EXPECT_EQ(reports.search_outcome().kind, Kind::searching);
        SearchReport newer(&reports);
        newer.ended(SearchOutcome{.kind = Kind::http_error, .http_status = 404});
        older.ended(SearchOutcome{.kind = Kind::found_tracks});  // too late: dropped
        EXPECT_EQ(reports.search_outcome(),
                  (SearchOutcome{.kind = Kind::http_error, .http_status = 404}));
    }
    // The outcome outlives the reports that set it.
    EXPECT_EQ(reports.search_outcome().kind, Kind::http_error);

    // A search that ends without an outcome (stopped) leaves the start's line.
    { const SearchReport stopped(&reports); }
    // A report destroyed without ended() leaves not_searched, neither searching nor the earlier
    // error.
    EXPECT_EQ(reports.search_outcome().kind, Kind::not_searched);
}

// take_run_changes gives one report for each run changed since the last take, then empties.
// take_ended_rows drains the row endings in the order they arrived.
TEST(WorkerReports, RunsAreToldAsTheyChangeAndForgottenOnceEnded) {
    WorkerReports reports;
    const RowHandle first{1, 0};
    const RowHandle second{1, 1};
    {
        // Runs get numbers 1 and 2 in the order they are made, with 3 and 2 rows due.
        DownloadRunScope finished(&reports, 3);
        DownloadRunScope stopped(&reports, 2);
        finished.row_ended(first, RowEnding::fetched);
        finished.row_ended(second, RowEnding::failed);
        // The second run appears even though none of its rows has ended, because starting a run is
        // itself a change.
        const auto changes = reports.take_run_changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(
            changes[0],
            (DownloadRunReport{
                .run = 1, .due = 3, .ended = 2, .fetched = 1, .failed = 1, .end = End::running}));
        EXPECT_EQ(changes[1].run, 2u);
        EXPECT_TRUE(reports.take_run_changes().empty());
        // Each ended row carries its run number, its handle and how it ended.
        EXPECT_EQ(reports.take_ended_rows(),
                  (std::vector<RowEnded>{{1, first, RowEnding::fetched},
                                         {1, second, RowEnding::failed}}));
        EXPECT_TRUE(reports.take_ended_rows().empty());

        // More rows than were due (the list grew) never show as more than all.
        finished.row_ended(RowHandle{1, 2}, RowEnding::unchanged);
        // Four rows end against three due. The final report below caps ended at 3, while fetched,
        // unchanged, skipped and failed still count one each.
        finished.row_ended(RowHandle{1, 3}, RowEnding::skipped);
        // finish() ends the run as finished. The other scope never calls it, so destroying it
        // reports the run as stopped.
        finished.finish();
    }
    // Leaving the scope yields each run's final report once. After that, neither run reports
    // again.
    const auto changes = reports.take_run_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (DownloadRunReport{.run = 1,
                                             .due = 3,
                                             .ended = 3,
                                             .fetched = 1,
                                             .unchanged = 1,
                                             .skipped = 1,
                                             .failed = 1,
                                             .end = End::finished}));
    EXPECT_EQ(changes[1].end, End::stopped);
    EXPECT_TRUE(reports.take_run_changes().empty());
}

}  // namespace
}  // namespace vx
