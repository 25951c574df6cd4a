// The collection against processes: one killed with SIGKILL while it writes,
// again and again, and two writing at once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"
#include "app/collection/list_keeper.h"
#include "app/collection/stored_state.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The child's report of a change it made: the row, the change's number, and
// when it was made (steady clock, shared by parent and child).
struct Change {
    int row;
    int number;
    std::int64_t at_ms;
};

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

constexpr int kRows = 40;

// The child: a list kept by the keeper, its rows changed as fast as it goes,
// each change told through `report` once made. Never returns.
[[noreturn]] void change_rows_forever(const fs::path& file, int report) {
    TrackList tracks;
    ListKeeper keeper(file, tracks);
    tracks.clear("http://site/list");
    std::vector<RowHandle> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(tracks.append_row());
        tracks.set_cell(rows.back(), kLinkColumn, "/" + std::to_string(i));
    }
    keeper.list_read(tracks.generation());
    for (int number = 1;; ++number) {
        const int row = number % kRows;
        // The change's number rides in a value the list keeps.
        tracks.set_state(
            rows[static_cast<std::size_t>(row)],
            TrackFailed{.failure = failure_of(FailureKind::http_status, {.http_status = number})});
        const Change change{row, number, now_ms()};
        if (::write(report, &change, sizeof change) != sizeof change) {
            ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(CollectionProcesses, AKilledWriterLeavesAWholeFileLosingAtMostASecond) {
    testing::TempFolder temp;
    const fs::path file = temp.path() / "vellumix" / "collection.sqlite3";
    std::mt19937 random(20261213);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            change_rows_forever(file, pipe_ends[1]);
        }
        ::close(pipe_ends[1]);
        // Killed at any moment: mid-transaction, mid-checkpoint, between writes.
        const auto kill_at = Clock::now() + std::chrono::milliseconds(1300 + random() % 900);
        std::vector<int> last_old_enough(kRows, 0);  // per row: the last change over 1 s old
        std::vector<Change> changes;
        Change change{};
        while (Clock::now() < kill_at &&
               ::read(pipe_ends[0], &change, sizeof change) == sizeof change) {
            changes.push_back(change);
        }
        const std::int64_t killed_ms = now_ms();
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe_ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status));
        for (const Change& made : changes) {
            if (made.at_ms <= killed_ms - 1000) {
                last_old_enough[static_cast<std::size_t>(made.row)] = made.number;
            }
        }

        OpenedCollection opened = open_collection_file(file, 0);
        ASSERT_EQ(opened.status, CollectionStatus::opened);
        CollectionStore store(std::move(opened.db));
        ASSERT_TRUE(store.integrity_ok());
        const auto list = store.load_last_list();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows.size(), static_cast<std::size_t>(kRows));
        for (int row = 0; row < kRows; ++row) {
            const TrackRow back = restored_row(list->rows[static_cast<std::size_t>(row)]);
            const auto* failed = std::get_if<TrackFailed>(&back.state);
            const long kept = failed != nullptr ? failed->failure.http_status : 0;
            EXPECT_GE(kept, last_old_enough[static_cast<std::size_t>(row)]) << "row " << row;
        }
    }
}

// One writer's share: saves and visits of tracks of its own, each a
// transaction of its own. The exit code counts the writes that failed.
[[noreturn]] void write_many(const fs::path& file, const std::string& who) {
    OpenedCollection opened = open_collection_file(file, 0);
    if (!opened.db) {
        ::_exit(100);
    }
    CollectionStore store(std::move(opened.db));
    int failed = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string identity = "http://site/" + who + "/" + std::to_string(i);
        failed += store.record_save({.identity = identity,
                                     .folder = "/" + who,
                                     .file_name = std::to_string(i) + ".mp3",
                                     .saved_at = i})
                      ? 0
                      : 1;
        const std::vector<SeenTrack> seen = {{identity, who}};
        failed += store.record_visit("http://site/" + who, seen, i) ? 0 : 1;
        StoredList list{"http://site/" + who, {{.name = who, .link = "/" + std::to_string(i)}}};
        failed += store.replace_last_list(list) ? 0 : 1;
    }
    ::_exit(std::min(failed, 99));
}

TEST(CollectionProcesses, TwoWritersAtOnceBothSucceed) {
    testing::TempFolder temp;
    const fs::path file = temp.path() / "vellumix" / "collection.sqlite3";
    std::vector<pid_t> children;
    for (const char* who : {"one", "two"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            write_many(file, who);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    OpenedCollection opened = open_collection_file(file, 0);
    ASSERT_TRUE(opened.db);
    CollectionStore store(std::move(opened.db));
    EXPECT_TRUE(store.integrity_ok());
    std::vector<std::string> ids;
    for (const char* who : {"one", "two"}) {
        for (int i = 0; i < 150; ++i) {
            ids.push_back("http://site/" + std::string(who) + "/" + std::to_string(i));
        }
    }
    for (const auto& save : store.saves_of(ids)) {
        EXPECT_TRUE(save);
    }
}

}  // namespace
}  // namespace vx
