#pragma once

// One program session: the track list, the controls' values, the transfer
// settings and speed limit, the workers' reports, the collection's keeper and
// the workers themselves, made and ended in one order. The window and the
// command line drive it and show what it tells; neither reaches the workers.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/run/control_values.h"
#include "app/core/run/live_transfer_settings.h"
#include "app/core/run/run_recorder.h"
#include "app/core/run/worker_reports.h"
#include "app/core/session/run_choices.h"
#include "app/core/session/run_figures.h"
#include "app/core/session/run_pace.h"
#include "app/core/site/site_addresses.h"
#include "download/fetch_retry.h"
#include "download/rate_limit.h"

namespace vx {

class ResolveWatch;
class Worker;
class WorkerSlots;
struct WorkerEnvironment;

// What changed since a front door last looked.
struct SessionNews {
    // The runs that changed, oldest first, by their counts.
    std::vector<RunFigures> runs;
    // The rows the runs took that ended, in that order.
    std::vector<RowEnded> ended_rows;
};

class Session {
  public:
    Session(SiteAddresses sites, const TransferSettings& transfers);
    // Stops the workers and waits for them, then lets the keeper write the
    // list a last time, then lets the list go.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SiteAddresses& sites() const { return sites_; }
    TrackList& tracks() { return tracks_; }
    const TrackList& tracks() const { return tracks_; }
    ControlValues& controls() { return controls_; }
    const ControlValues& controls() const { return controls_; }
    // The counts the running workers follow, from their next row on.
    LiveTransferSettings& transfers() { return transfers_; }
    // The one speed limit every transfer spends from.
    RateLimit& speed_limit() { return speed_limit_; }
    const RateLimit& speed_limit() const { return speed_limit_; }

    // How failed downloads are tried again from the next Download all on.
    void set_retry_policy(RetryPolicy policy) { retry_policy_ = std::move(policy); }
    // The collection's keeper, told of lists read and tracks saved. Made on
    // this session's list; kept until the workers have ended.
    void keep_with(std::unique_ptr<RunRecorder> keeper);

    // Each returns at once; the work goes on on the session's threads.
    void search(const RunChoices& choices);
    // A Download all of `only_rows` (in list order), or of every due row.
    // Started while a resolve run goes on, it takes rows as their addresses
    // arrive, and the resolve run goes on beside it.
    void download(const RunChoices& choices,
                  std::optional<std::vector<RowHandle>> only_rows = std::nullopt);
    // Decided by the toggle alone: pauses both slots' workers or resumes them.
    PauseToggle toggle_pause();
    // Stops both slots' workers; the Pause toggle stays as it is.
    void stop();
    // Stops the last Download all alone.
    void stop_download();
    // Stops every worker and starts none from now on (a stop signal, a window closing).
    void close();
    // close(), then waits for the workers, at most `limit`; false when some did not end.
    bool shut_down(std::chrono::milliseconds limit);

    // The search, or the resolve run it started, still runs.
    bool searching() const;
    bool resolving() const;
    bool download_running() const;

    SearchOutcome search_outcome() const { return reports_.search_outcome(); }
    // What changed since the last call.
    SessionNews take_news();
    // The latest Download all's figures as they are at `now`, speed, share
    // and time left included; none once it has ended. The pace is taken
    // over the calls, so a front door calls it at the rate it draws.
    std::optional<RunFigures> running_figures(RunPace::Clock::time_point now);

    // The workers' slots themselves, for tests that drive workers of their own.
    WorkerSlots& worker_slots() { return *slots_; }

  private:
    WorkerEnvironment environment(const RunChoices& choices);

    const SiteAddresses sites_;
    RetryPolicy retry_policy_;
    // Outlives the workers, which spend from it.
    RateLimit speed_limit_;
    TrackList tracks_;
    ControlValues controls_;
    LiveTransferSettings transfers_;
    WorkerReports reports_;
    // After the list, which it writes a last time as it goes, and before the
    // workers, which tell it of their lists and saves.
    std::unique_ptr<RunRecorder> keeper_;
    // The latest Download all, as last told, and its pace while it runs.
    std::optional<DownloadRunReport> latest_run_;
    std::optional<RunPace> pace_;
    std::weak_ptr<Worker> download_run_;
    // A resolve run a Download all started beside: Stop ends it too.
    std::weak_ptr<Worker> resolve_beside_;
    std::shared_ptr<ResolveWatch> resolve_watch_;
    // Last, so that it goes first: no worker outlives what it works on.
    std::unique_ptr<WorkerSlots> slots_;
};

}  // namespace vx
