#pragma once

// The worker threads and the two slots through which Pause and Stop reach
// them. Workers are controlled cooperatively: each one polls its own
// TransferControl, and nothing is ever killed from outside.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/run/control_values.h"
#include "app/core/run/live_transfer_settings.h"
#include "app/core/run/saved_track.h"
#include "app/core/run/transfer_settings.h"
#include "app/core/run/worker_reports.h"
#include "app/core/site/site_addresses.h"
#include "download/fetch_retry.h"
#include "download/rate_limit.h"
#include "http/proxy_choice.h"
#include "http/transfer_control.h"

namespace vx {

class WorkerSlots;

class FolderClaim;
class PacedTrackList;
class ResolveWatch;
class SearchFeed;

// What every worker works with. The list, the controls' values and the slots
// outlive all workers.
struct WorkerEnvironment {
    SiteAddresses sites;
    // The folder the tracks land in: the program's folder, or the one the
    // settings name, as it was when the worker started.
    std::filesystem::path download_folder;
    // Used directly, these do not pace.
    TrackList& tracks;
    const ControlValues& controls;
    WorkerSlots& worker_slots;
    // The counts as chosen now: a running worker reads them between rows.
    const LiveTransferSettings& transfers;
    // How a failed download is tried again.
    RetryPolicy retry_policy;
    // The program's one speed limit, spent from by every transfer; none when null.
    RateLimit* speed_limit = nullptr;
    // Where the workers tell the window how a search and a Download all went; none: untold.
    WorkerReports* reports = nullptr;
    // The proxy every request of the workers goes through; none by default.
    ProxyChoice proxy = {};
    // A Download all of these rows alone (the selected ones); none: every row.
    std::optional<std::vector<RowHandle>> only_rows = std::nullopt;
    // A search follows the list page's pager to its further pages.
    bool all_pages = false;
    // For a resolve run: the rows its search still appends. None: the rows
    // the list holds as the run starts.
    std::shared_ptr<const SearchFeed> search_feed = nullptr;
    // Download all passes over rows whose track was saved before.
    bool skip_collected = false;
    // Download all makes the code page 936 tags of the tracks it saves Unicode.
    bool fix_tags = false;
    // The claim on `download_folder`, held by a Download all until it ends:
    // the folder stays this program's while the run writes there, even once
    // the window has moved to another. None: nothing held.
    std::shared_ptr<const FolderClaim> folder_claim = nullptr;
    // Told, on the worker's thread, that a search has read the whole list of
    // its generation, and that a track is in place; none: untold.
    std::function<void(std::uint64_t generation)> list_read = {};
    std::function<void(const SavedTrack&)> track_saved = {};
    // The media server the user named; none: the catalogue's own, as far as
    // its address tells (media_base_for).
    std::optional<Text> media_base = std::nullopt;
    // How far the latest resolve run has got: a resolve run tells it, and a
    // Download all started meanwhile takes rows as their addresses arrive.
    // None: a Download all takes the rows as they are.
    std::shared_ptr<ResolveWatch> resolve_watch = nullptr;
};

// What a worker routine gets: the environment, its own control, and the
// track list seen through that control (each call waits while paused and
// does nothing once stopped).
struct WorkerContext {
    WorkerEnvironment env;
    const TransferControl& control;
    PacedTrackList& tracks;
};

using WorkerRoutine = void (*)(const WorkerContext&);

// One worker thread and its control block.
class Worker {
  public:
    Worker() = default;
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    TransferControl& control() { return control_; }
    const TransferControl& control() const { return control_; }

    bool finished() const;
    // True when the routine has returned by `deadline`.
    bool wait_finished_until(std::chrono::steady_clock::time_point deadline) const;

  private:
    friend class WorkerSlots;

    TransferControl control_;
    mutable std::mutex mutex_;
    mutable std::condition_variable finished_changed_;
    bool finished_ = false;
    std::thread thread_;
};

enum class Slot { none, search_thread, worker_thread };

class WorkerSlots {
  public:
    WorkerSlots() = default;
    // Stops and joins whatever still runs.
    ~WorkerSlots();
    WorkerSlots(const WorkerSlots&) = delete;
    WorkerSlots& operator=(const WorkerSlots&) = delete;

    // Starts `routine` on a new thread and stores it into `slot`, replacing
    // what the slot held (that worker runs on, out of reach). With a
    // `starter`, this waits while the starter is paused, as the starter's own
    // steps do, and nothing starts once the starter has been stopped. Null
    // once closed.
    std::shared_ptr<Worker> start(Slot slot, const WorkerEnvironment& env, WorkerRoutine routine,
                                  const TransferControl* starter = nullptr);

    std::shared_ptr<Worker> search_thread() const;
    std::shared_ptr<Worker> worker_thread() const;

    // Each acts on both slots' workers, search_thread first.
    void pause_slots();
    void resume_slots();
    void stop_slots();

    // Stops every worker ever started, slotted or not, and refuses new ones.
    void close();
    // Waits for every worker to end, at most until `deadline`, and joins those
    // that did. True when none is left running.
    bool join_all(std::chrono::steady_clock::time_point deadline);

  private:
    void join_finished_locked();

    mutable std::mutex mutex_;
    std::shared_ptr<Worker> search_thread_;
    std::shared_ptr<Worker> worker_thread_;
    std::vector<std::shared_ptr<Worker>> running_;
    bool closed_ = false;
};

// Asks `worker` to end; it does so at its next step or inside its transfer.
// Nothing happens for a null worker or one that has ended.
void stop_thread(const std::shared_ptr<Worker>& worker);

}  // namespace vx
