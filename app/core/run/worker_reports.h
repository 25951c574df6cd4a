#pragma once

// What the workers tell the window beyond the track list: what became of the
// last search, and how far each Download all has got. The workers write here
// without waiting; the window looks every few tens of milliseconds, as it
// does at the list.

#include <cstdint>
#include <mutex>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/words/list_hint.h"

namespace vx {

// How a row a run took ended.
enum class RowEnding { fetched, unchanged, skipped, failed };

// A row a Download all run took, as it ended.
struct RowEnded {
    std::uint64_t run = 0;
    RowHandle row;
    RowEnding how = RowEnding::fetched;

    friend bool operator==(const RowEnded&, const RowEnded&) = default;
};

// One Download all run as far as it has got.
struct DownloadRunReport {
    enum class End { running, finished, stopped };

    std::uint64_t run = 0;
    int due = 0;        // rows due when the run began
    int ended = 0;      // of those, rows it is done with, whatever became of them
    int fetched = 0;    // saved anew
    int unchanged = 0;  // the server said the file in place is current
    int skipped = 0;    // passed over as saved before
    int failed = 0;
    End end = End::running;

    friend bool operator==(const DownloadRunReport&, const DownloadRunReport&) = default;
};

class WorkerReports {
  public:
    // A search begins: the outcome reads "searching" until it ends. Returns
    // the search's number.
    std::uint64_t search_started();
    // Kept only for the latest search: an older one that ends late says
    // nothing of the list a newer one is filling.
    void search_ended(std::uint64_t search, const SearchOutcome& outcome);
    SearchOutcome search_outcome() const;

    std::uint64_t run_started(int due);
    // A row the run took ended.
    void run_row_ended(std::uint64_t run, RowHandle row, RowEnding how);
    void run_ended(std::uint64_t run, DownloadRunReport::End end);
    // The runs that changed since the last call, oldest first.
    std::vector<DownloadRunReport> take_run_changes();
    // The rows the runs took that ended since the last call, in that order.
    std::vector<RowEnded> take_ended_rows();

  private:
    DownloadRunReport* find_locked(std::uint64_t run);

    mutable std::mutex mutex_;
    std::uint64_t last_search_ = 0;
    SearchOutcome search_outcome_;
    std::uint64_t last_run_ = 0;
    // Runs still going, and those ended since the window last looked.
    std::vector<DownloadRunReport> runs_;
    std::vector<std::uint64_t> changed_;
    std::vector<RowEnded> ended_rows_;
};

// A search's report for its whole run: "searching" from construction; a
// search that ends without saying how (stopped) leaves the list as before
// any search, or, once it had rows and went on to further pages, as found.
class SearchReport {
  public:
    explicit SearchReport(WorkerReports* reports);
    ~SearchReport();
    SearchReport(const SearchReport&) = delete;
    SearchReport& operator=(const SearchReport&) = delete;

    // Tells how far the search has got, before it ends.
    void reached(const SearchOutcome& outcome);
    void ended(const SearchOutcome& outcome);

  private:
    WorkerReports* reports_;
    std::uint64_t search_ = 0;
    bool ended_ = false;
    bool reached_ = false;
};

// A Download all run's report: a run that ends without finish() was stopped.
class DownloadRunScope {
  public:
    DownloadRunScope(WorkerReports* reports, int due);
    ~DownloadRunScope();
    DownloadRunScope(const DownloadRunScope&) = delete;
    DownloadRunScope& operator=(const DownloadRunScope&) = delete;

    void row_ended(RowHandle row, RowEnding how);
    void finish();

  private:
    WorkerReports* reports_;
    std::uint64_t run_ = 0;
    bool finished_ = false;
};

}  // namespace vx
