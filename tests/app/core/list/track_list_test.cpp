/*
 * Exercises TrackList, a table of rows addressed by RowHandle values that pair a generation with a
 * row index, so a write through a handle lands only while its generation is the list's current
 * one. Rows are added with append_row or append_row_to, written with set_cell and set_state, and
 * read back by index, one at a time or as a range of one generation. clear starts a new
 * generation, and take_changes hands out the span of rows changed since the previous take. The
 * last case runs these calls from four threads at once.
 */
#include "app/core/list/track_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

// Status lives in the row's TrackState rather than among the text cells, so name and link take
// text while the status column refuses it; a row never written reads TrackUnmarked.
TEST(TrackListTest, CellsStateAndTipThroughAHandle) {
    TrackList list;
    const RowHandle first = list.append_row();
    const RowHandle second = list.append_row();
    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(second.row, 1);
    EXPECT_EQ(list.row_count(), 2);

    EXPECT_TRUE(list.set_cell(first, kNameColumn, "\xD2\xF4"));  // 音
    EXPECT_TRUE(list.set_cell(first, kLinkColumn, "/a"));
    // failure_of builds the failure from a kind plus designated extra fields; only http_status is
    // set here, to 404.
    const TrackFailed failed{.failure = failure_of(FailureKind::http_status, {.http_status = 404})};
    EXPECT_TRUE(list.set_state(first, failed));
    EXPECT_EQ(list.cell(0, kNameColumn), Text("\xD2\xF4"));
    EXPECT_EQ(list.state(0), TrackState{failed});
    EXPECT_EQ(list.state(1), TrackState{TrackUnmarked{}});

    // row(0) gives the handle, the name and link cells and the state together, so a caller reads
    // them as one snapshot instead of one by one.
    const auto row = list.row(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->handle, first);
    EXPECT_EQ(row->name, Text("\xD2\xF4"));
    EXPECT_EQ(row->link, Text("/a"));
    EXPECT_TRUE(std::holds_alternative<TrackFailed>(row->state));

    // The status is a state, not a text cell; rows and columns that do not
    // exist read empty and take nothing.
    EXPECT_FALSE(list.set_cell(first, kStatusColumn, "done"));
    EXPECT_TRUE(list.cell(0, kStatusColumn).empty());
    EXPECT_FALSE(list.set_cell(first, 9, "no column"));
    // The generation is current but index 7 is past row_count 2, so the write is refused rather
    // than growing the list; index -1 below is refused the same way.
    EXPECT_FALSE(list.set_cell(RowHandle{first.generation, 7}, kNameColumn, "nowhere"));
    EXPECT_FALSE(list.set_state(RowHandle{first.generation, -1}, TrackReady{}));
    EXPECT_TRUE(list.cell(7, kNameColumn).empty());
    EXPECT_TRUE(list.cell(0, -1).empty());
    EXPECT_FALSE(list.row(2));
    EXPECT_EQ(list.row_count(), 2);
}

// A write meant for a row of a cleared list never lands on the row that has
// its index in the new one.
TEST(TrackListTest, WritesThroughAHandleOfAClearedListAreDropped) {
    TrackList list;
    const RowHandle old_row = list.append_row();
    list.set_state(old_row, TrackReady{});
    list.clear();
    EXPECT_EQ(list.row_count(), 0);
    const RowHandle new_row = list.append_row();
    list.set_state(new_row, TrackReady{});
    // clear restarts indices at 0, so the new row reuses index 0 and only the generation tells the
    // two handles apart.
    EXPECT_EQ(new_row.row, old_row.row);
    EXPECT_NE(new_row.generation, old_row.generation);

    // Every write through old_row fails even though index 0 exists again, so the new row keeps its
    // TrackReady and its empty address cell.
    EXPECT_FALSE(list.set_state(old_row, TrackDone{}));
    EXPECT_FALSE(list.set_state(old_row, TrackDownloading{5, 10}));
    EXPECT_FALSE(list.set_cell(old_row, kMp3AddressColumn, "http://old/x.mp3"));
    EXPECT_EQ(list.state(0), TrackState{TrackReady{}});
    EXPECT_TRUE(list.cell(0, kMp3AddressColumn).empty());
    // cell also accepts a handle, and one from a cleared generation reads empty.
    EXPECT_TRUE(list.cell(old_row, kNameColumn).empty());

    // Appending to the cleared list adds nothing to the new one.
    EXPECT_FALSE(list.append_row_to(old_row.generation));
    EXPECT_EQ(list.row_count(), 1);
    // append_row_to appends only when the given generation is current, returning the new handle
    // (index 1 here, after new_row at 0) or nothing otherwise.
    const auto appended = list.append_row_to(new_row.generation);
    ASSERT_TRUE(appended);
    EXPECT_EQ(*appended, (RowHandle{new_row.generation, 1}));
}

// rows(generation, first, last) clips the asked range to the rows present: last -1 reads to the
// end and a negative first starts at 0. Worked: {590, 900} gives rows 590 to 599, ten rows; {-5,
// 2} gives 0 to 2, three rows; {600, -1} starts past the end and gives none.
TEST(TrackListTest, RowsOfAGenerationAreReadInOrderAndNotFromAClearedList) {
    TrackList list;
    // More rows than one lock reads at a time.
    constexpr int kRows = 600;
    for (int i = 0; i < kRows; ++i) {
        // Each link is "/" plus the row's index, so the reads below can check both position and
        // order.
        list.set_cell(list.append_row(), kLinkColumn, "/" + std::to_string(i));
    }
    const std::uint64_t generation = list.generation();
    struct Case {
        int first;
        int last;
        int expected_first;
        int expected_count;
    };
    for (const Case& c : {Case{0, -1, 0, kRows}, Case{250, 260, 250, 11}, Case{255, 257, 255, 3},
                          Case{590, 900, 590, 10}, Case{kRows, -1, 0, 0}, Case{-5, 2, 0, 3}}) {
        SCOPED_TRACE(c.first);
        const std::vector<TrackRow> rows = list.rows(generation, c.first, c.last);
        ASSERT_EQ(static_cast<int>(rows.size()), c.expected_count);
        for (int i = 0; i < c.expected_count; ++i) {
            const int row = c.expected_first + i;
            EXPECT_EQ(rows[static_cast<std::size_t>(i)].handle, (RowHandle{generation, row}));
            EXPECT_EQ(rows[static_cast<std::size_t>(i)].link, Text("/" + std::to_string(row)));
        }
    }
    list.clear();
    list.append_row();
    // The old generation reads nothing even though a row exists at index 0 again.
    EXPECT_TRUE(list.rows(generation).empty());
    EXPECT_EQ(list.rows(list.generation()).size(), 1u);
}

// Appends are not counted as changes: only the writes to rows 3 and 1 set the span, giving 1 to 3
// whatever order they came in, while first_changed -1 means nothing changed.
TEST(TrackListTest, ChangesComeAsOneBatchWithTheGeneration) {
    TrackList list;
    const TrackListChanges none = list.take_changes();
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.first_changed, -1);

    for (int i = 0; i < 5; ++i) {
        list.append_row();
    }
    list.set_cell(list.row(3)->handle, kNameColumn, "x");
    list.set_state(list.row(1)->handle, TrackReady{});
    const TrackListChanges changes = list.take_changes();
    // Appending and writing keep the generation; only clear moves it, as the refill below shows.
    EXPECT_EQ(changes.generation, none.generation);
    EXPECT_EQ(changes.rows, 5);
    EXPECT_EQ(changes.first_changed, 1);
    EXPECT_EQ(changes.last_changed, 3);
    EXPECT_EQ(list.take_changes().first_changed, -1);  // taken once

    list.clear();
    list.append_row();
    const TrackListChanges refilled = list.take_changes();
    EXPECT_NE(refilled.generation, changes.generation);
    EXPECT_EQ(refilled.rows, 1);
}

// Writers on several threads while another clears and refills: every single
// operation holds together, and the list ends as the last sequence left it.
TEST(TrackListTest, OperationsFromManyThreadsStayWhole) {
    // Thread 0 clears every 500 iterations, so the other threads' handles go stale mid-loop and
    // their writes are dropped; afterwards each remaining row must carry the final generation.
    TrackList list;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&list, t] {
            for (int i = 0; i < 2000; ++i) {
                // Only the first eight indices are read; when row i % 8 is missing a row is
                // appended instead, so each iteration adds at most one row.
                if (const auto row = list.row(i % 8)) {
                    list.set_state(row->handle,
                                   TrackDownloading{static_cast<std::uint64_t>(i), 2000});
                } else {
                    list.set_cell(list.append_row(), kNameColumn, Text(std::to_string(t)));
                }
                if (t == 0 && i % 500 == 0) {
                    list.clear();
                }
                (void)list.cell(i % 8, kStatusColumn);
                (void)list.take_changes();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // 4 threads times 2000 iterations, at most one append each, bounds the count.
    EXPECT_LE(list.row_count(), 4 * 2000);
    for (int row = 0; row < list.row_count(); ++row) {
        const auto read = list.row(row);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->handle.generation, list.generation());
    }
}

}  // namespace
}  // namespace vx
