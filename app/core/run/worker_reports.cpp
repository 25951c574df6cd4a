/*
 * Gathers what the workers report under one mutex: the latest search's outcome, and each Download
 * all run's counts and ended rows. Workers write through SearchReport and DownloadRunScope, which
 * turn construction, calls and destruction into started, progress and ended reports. Given a null
 * WorkerReports, both do nothing. The window drains run changes and ended rows with the take_
 * functions, each of which hands over what has piled up and empties its queue. Search and run
 * numbers come from counters that are pre-incremented, so the first is 1 and 0 never names one.
 */
#include "app/core/run/worker_reports.h"

#include <algorithm>
#include <utility>

namespace vx {

std::uint64_t WorkerReports::search_started() {
    const std::lock_guard lock(mutex_);
    // The outcome is reset under the same lock that hands out the new number, so no reader sees
    // the old search's result paired with the new search.
    search_outcome_ = SearchOutcome{.kind = SearchOutcome::Kind::searching};
    return ++last_search_;
}

void WorkerReports::search_ended(std::uint64_t search, const SearchOutcome& outcome) {
    const std::lock_guard lock(mutex_);
    // For example, search 2 starts while search 1 still runs. When search 1 ends, 1 != 2, so its
    // outcome is dropped.
    if (search == last_search_) {
        search_outcome_ = outcome;
    }
}

SearchOutcome WorkerReports::search_outcome() const {
    const std::lock_guard lock(mutex_);
    return search_outcome_;
}

// The caller must hold mutex_. The pointer returned points into runs_ and stays valid only until
// runs_ next grows or has entries erased.
DownloadRunReport* WorkerReports::find_locked(std::uint64_t run) {
    const auto found =
        std::find_if(runs_.begin(), runs_.end(),
                     [run](const DownloadRunReport& held) { return held.run == run; });
    return found != runs_.end() ? &*found : nullptr;
}

std::uint64_t WorkerReports::run_started(int due) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t run = ++last_run_;
    // A negative due is kept as 0, so the share and the clamp below never see a negative total.
    runs_.push_back(DownloadRunReport{.run = run, .due = std::max(due, 0)});
    changed_.push_back(run);
    return run;
}

void WorkerReports::run_row_ended(std::uint64_t run, RowHandle row, RowEnding how) {
    const std::lock_guard lock(mutex_);
    DownloadRunReport* report = find_locked(run);
    // A run unknown here is ignored: its row is neither counted nor queued. This covers a run
    // already drained after ending.
    if (report == nullptr) {
        return;
    }
    // Rows that became due after the run began are counted, not shown as more than all.
    report->ended = std::min(report->ended + 1, report->due);
    // The four counts partition the ended rows only until the clamp above bites. Past due, they
    // keep growing while ended stays put.
    switch (how) {
        case RowEnding::fetched:
            ++report->fetched;
            break;
        case RowEnding::unchanged:
            ++report->unchanged;
            break;
        case RowEnding::skipped:
            ++report->skipped;
            break;
        case RowEnding::failed:
            ++report->failed;
            break;
    }
    // changed_ may list a run many times; take_run_changes removes the repeats.
    changed_.push_back(run);
    ended_rows_.push_back(RowEnded{run, row, how});
}

std::vector<RowEnded> WorkerReports::take_ended_rows() {
    const std::lock_guard lock(mutex_);
    // The queue is swapped out whole, so each ended row is handed over exactly once.
    return std::exchange(ended_rows_, {});
}

void WorkerReports::run_ended(std::uint64_t run, DownloadRunReport::End end) {
    const std::lock_guard lock(mutex_);
    if (DownloadRunReport* report = find_locked(run)) {
        report->end = end;
        changed_.push_back(run);
    }
}

std::vector<DownloadRunReport> WorkerReports::take_run_changes() {
    const std::lock_guard lock(mutex_);
    // Run numbers grow in start order, so sorting gives the oldest run first.
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    std::vector<DownloadRunReport> changes;
    for (const std::uint64_t run : changed_) {
        if (const DownloadRunReport* report = find_locked(run)) {
            changes.push_back(*report);
        }
    }
    // Runs still running stay in runs_, so that later row endings keep adding to their counts.
    changed_.clear();
    // An ended run has been told for the last time.
    std::erase_if(runs_, [](const DownloadRunReport& report) {
        return report.end != DownloadRunReport::End::running;
    });
    return changes;
}

SearchReport::SearchReport(WorkerReports* reports) : reports_(reports) {
    if (reports_ != nullptr) {
        // With no reports, search_ stays 0 and every later call skips the store.
        search_ = reports_->search_started();
    }
}

SearchReport::~SearchReport() {
    if (reports_ != nullptr && !ended_) {
        // Rows of the pages read so far stay in the list: nothing to tell.
        reports_->search_ended(search_,
                               SearchOutcome{.kind = reached_ ? SearchOutcome::Kind::found_tracks
                                                              : SearchOutcome::Kind::not_searched});
    }
}

void SearchReport::reached(const SearchOutcome& outcome) {
    if (reports_ != nullptr) {
        reports_->search_ended(search_, outcome);
    }
    // Set after the report, so a search destroyed after reached() leaves found_tracks rather than
    // not_searched.
    reached_ = true;
}

void SearchReport::ended(const SearchOutcome& outcome) {
    if (reports_ != nullptr) {
        reports_->search_ended(search_, outcome);
    }
    // Set so the destructor does not overwrite the outcome given here.
    ended_ = true;
}

DownloadRunScope::DownloadRunScope(WorkerReports* reports, int due) : reports_(reports) {
    if (reports_ != nullptr) {
        run_ = reports_->run_started(due);
    }
}

DownloadRunScope::~DownloadRunScope() {
    // A scope left without finish(), by a return or an exception, reports the run as stopped.
    if (reports_ != nullptr && !finished_) {
        reports_->run_ended(run_, DownloadRunReport::End::stopped);
    }
}

void DownloadRunScope::row_ended(RowHandle row, RowEnding how) {
    if (reports_ != nullptr) {
        reports_->run_row_ended(run_, row, how);
    }
}

void DownloadRunScope::finish() {
    if (reports_ != nullptr) {
        reports_->run_ended(run_, DownloadRunReport::End::finished);
    }
    // Marks the run finished so the destructor does not report it as stopped afterwards.
    finished_ = true;
}

}  // namespace vx
