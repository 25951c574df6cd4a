/*
 * Ties the session's shared state to its workers. environment() packs the list, controls,
 * settings, speed limit and reports into a WorkerEnvironment, with the RunChoices copied on, and
 * search and download start workers in the slots with it. A Download all and a resolve run share
 * the worker slot, so weak pointers remember which worker is the download and which resolve run
 * was left running beside it. take_news drains the reports and follows the latest run.
 * running_figures then adds the rows in flight and the pace, for display.
 */
#include "app/core/session/session.h"

#include <utility>
#include <variant>

#include "app/core/list/row_progress.h"
#include "app/core/workers/resolve_watch.h"
#include "app/core/workers/workers.h"

namespace vx {

// The rate limit is built from max_download_kbps, where 0 means no limit. transfers_ keeps its own
// copy, which the front doors can change while workers run.
Session::Session(SiteAddresses sites, const TransferSettings& transfers)
    : sites_(std::move(sites)),
      speed_limit_(kilobytes_per_second(transfers.max_download_kbps)),
      transfers_(transfers),
      resolve_watch_(std::make_shared<ResolveWatch>()),
      slots_(std::make_unique<WorkerSlots>()) {}

// The slots go first, so no worker still reaches the keeper or the list. The keeper goes next,
// while the list it writes a last time still exists.
Session::~Session() {
    slots_.reset();
    keeper_.reset();
}

void Session::keep_with(std::unique_ptr<RunRecorder> keeper) {
    keeper_ = std::move(keeper);
}

WorkerEnvironment Session::environment(const RunChoices& choices) {
    WorkerEnvironment env{sites_,     choices.download_folder, tracks_,       controls_, *slots_,
                          transfers_, retry_policy_,           &speed_limit_, &reports_};
    env.proxy = choices.proxy;
    env.media_base = choices.media_base;
    env.all_pages = choices.all_pages;
    env.skip_collected = choices.skip_collected;
    env.fix_tags = choices.fix_tags;
    env.folder_claim = choices.folder_claim;
    env.resolve_watch = resolve_watch_;
    // Without a keeper, both callbacks stay unset. The lambdas hold a raw pointer, which stays
    // valid because the destructor ends the slots before the keeper.
    if (RunRecorder* keeper = keeper_.get()) {
        env.list_read = [keeper](std::uint64_t generation) { keeper->list_read(generation); };
        env.track_saved = [keeper](const SavedTrack& saved) { keeper->track_saved(saved); };
    }
    return env;
}

void Session::search(const RunChoices& choices) {
    slots_->start(Slot::search_thread, environment(choices), search_worker);
}

void Session::download(const RunChoices& choices, std::optional<std::vector<RowHandle>> only_rows) {
    WorkerEnvironment env = environment(choices);
    env.only_rows = std::move(only_rows);
    // Checked before start, because once the download takes the worker slot, a resolve run still
    // in it can no longer be reached through the slot. resolve_beside_ keeps it for stop() and
    // resolving().
    if (resolving()) {
        resolve_beside_ = slots_->worker_thread();
    }
    download_run_ = slots_->start(Slot::worker_thread, env, download_worker);
}

PauseToggle Session::toggle_pause() {
    // The toggle names the next action, so pause means the workers run now.
    if (controls_.pause_toggle() == PauseToggle::pause) {
        slots_->pause_slots();
        controls_.set_pause_toggle(PauseToggle::resume);
    } else {
        slots_->resume_slots();
        controls_.set_pause_toggle(PauseToggle::pause);
    }
    return controls_.pause_toggle();
}

void Session::stop() {
    slots_->stop_slots();
    // stop_slots reaches only the workers the slots hold now. A resolve run left beside a download
    // is reached through its own pointer.
    stop_thread(resolve_beside_.lock());
}

void Session::stop_download() {
    stop_thread(download_run_.lock());
}

void Session::close() {
    slots_->close();
}

bool Session::shut_down(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Closing first means no worker starts while join_all waits, and all of them share one
    // deadline.
    slots_->close();
    return slots_->join_all(deadline);
}

namespace {

bool runs(const std::shared_ptr<Worker>& worker) {
    return worker && !worker->finished();
}

}  // namespace

bool Session::searching() const {
    return runs(slots_->search_thread());
}

bool Session::resolving() const {
    const std::shared_ptr<Worker> worker = slots_->worker_thread();
    // The worker slot's worker counts as resolving unless it is the Download all. A resolve run
    // left beside a download counts too.
    return (runs(worker) && worker != download_run_.lock()) || runs(resolve_beside_.lock());
}

bool Session::download_running() const {
    return runs(download_run_.lock());
}

namespace {

// The share here counts only ended rows. A run with no due rows counts as whole, 1.0.
RunFigures counted_figures(const DownloadRunReport& report, bool paused) {
    return RunFigures{
        .run = report.run,
        .due = report.due,
        .ended = report.ended,
        .fetched = report.fetched,
        .unchanged = report.unchanged,
        .skipped = report.skipped,
        .failed = report.failed,
        .end = report.end,
        .share = report.due > 0 ? static_cast<double>(report.ended) / report.due : 1.0,
        .paused = paused,
    };
}

}  // namespace

SessionNews Session::take_news() {
    // The toggle offering resume means the session is paused now.
    const bool paused = controls_.pause_toggle() == PauseToggle::resume;
    SessionNews news;
    for (const DownloadRunReport& report : reports_.take_run_changes()) {
        news.runs.push_back(counted_figures(report, paused));
        // Only a newer run takes over: an older one ending late leaves the
        // latest one's pace alone.
        if (latest_run_ && report.run < latest_run_->run) {
            continue;
        }
        // A new run number resets the pace. Further reports of the same run keep it, so its
        // samples go on.
        if (!latest_run_ || latest_run_->run != report.run) {
            pace_.reset();
        }
        // For example, if runs 3 then 2 report, run 3 stays latest and run 2 is only listed in the
        // news.
        latest_run_ = report;
    }
    news.ended_rows = reports_.take_ended_rows();
    return news;
}

std::optional<RunFigures> Session::running_figures(RunPace::Clock::time_point now) {
    // Ended runs show no live figures, even before a newer run is reported.
    if (!latest_run_ || latest_run_->end != DownloadRunReport::End::running) {
        return std::nullopt;
    }
    RunFigures figures =
        counted_figures(*latest_run_, controls_.pause_toggle() == PauseToggle::resume);
    // With nothing due, the share stays 1.0 from counted_figures, and no pace is started.
    if (figures.due <= 0) {
        return figures;
    }
    double running_share = 0.0;
    double bytes_per_second = 0.0;
    // Sums over every downloading row in the list: each row's shown fraction goes into the share,
    // and its speed counts unless the row is paused.
    for (int index = 0, rows = tracks_.row_count(); index < rows; ++index) {
        const TrackState state = tracks_.state(index);
        if (const auto* downloading = std::get_if<TrackDownloading>(&state)) {
            running_share += shown_fraction(state).value_or(0.0);
            if (!downloading->paused) {
                bytes_per_second += downloading->bytes_per_second.value_or(0.0);
            }
        }
    }
    if (bytes_per_second > 0) {
        figures.bytes_per_second = bytes_per_second;
    }
    // The pace starts at the first look at a running run, so kTimeLeftFrom counts from here.
    if (!pace_) {
        pace_.emplace(now);
    }
    // For example, with due 10, ended 4, and two rows at 0.5 and 0.25, the share given is 4.75 /
    // 10 = 0.475. look keeps the best share seen, so the shown share never falls.
    figures.share = pace_->look((figures.ended + running_share) / figures.due, figures.paused, now);
    figures.time_left = pace_->time_left(now);
    return figures;
}

}  // namespace vx
