#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/list/unique_track_names.h"
#include "app/core/words/download_status.h"
#include "app/core/workers/names_in_flight.h"
#include "app/core/workers/progress_cell.h"
#include "app/core/workers/transfer_lanes.h"
#include "app/core/workers/worker_reports.h"
#include "app/core/workers/workers.h"
#include "download/fetch_retry.h"

namespace vx {
namespace {

// A row whose page named no identifier has the media server's base followed
// directly by ".mp3": there is nothing to fetch.
bool has_no_identifier(const Text& address) {
    return address.view().ends_with("/.mp3");
}

// The rows of the list as the run found it: their file names, numbered over
// the whole list so that the same list gives the same names whichever rows
// are due, and the list's generation.
struct RunNames {
    std::vector<std::optional<std::string>> file_names;
    std::uint64_t generation = 0;
};

RunNames read_run_names(PacedTrackList& tracks, int rows, const std::filesystem::path& folder) {
    std::vector<ListedTrack> listed;
    RunNames run;
    for (int index = 0; index < rows; ++index) {
        const std::optional<TrackRow> track = tracks.row(index);
        listed.push_back(track ? ListedTrack{track->name.str(), track->mp3_address.str()}
                               : ListedTrack{});
        if (track && run.generation == 0) {
            run.generation = track->handle.generation;
        }
    }
    run.file_names = unique_track_names(listed, folder);
    return run;
}

TrackFailed failed_state(const FileFetchResult& result, const RetryPolicy& policy) {
    Text reason = download_failure_reason(result);
    if (result.transient() && !policy.waits.empty()) {
        reason += retried_note(policy.waits.size());
    }
    return TrackFailed{result.failure, std::move(reason)};
}

// Download all takes every due row; Download selected only the due rows it names.
bool taken(const TrackRow& track, const std::optional<std::vector<RowHandle>>& only_rows) {
    return is_due(track.state) && (!only_rows || std::find(only_rows->begin(), only_rows->end(),
                                                           track.handle) != only_rows->end());
}

}  // namespace

void download_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    TrackList& unpaced = context.env.tracks;
    NamesInFlight names_in_flight;

    const auto& only_rows = context.env.only_rows;
    const int rows = tracks.row_count();
    int due = 0;
    for (int index = 0; index < rows; ++index) {
        const std::optional<TrackRow> track = tracks.row(index);
        due += track && taken(*track, only_rows) ? 1 : 0;
    }
    // Told to the window as the run goes: the task bar's progress, and the
    // counts when it ends.
    DownloadRunScope run(context.env.reports, due);
    const auto lanes = [&transfers = context.env.transfers] {
        return transfers.now().parallel_downloads;
    };
    const RunNames names = read_run_names(tracks, rows, context.env.download_folder);
    run_in_lanes(lanes, rows, context.control, [&](int index) {
        // Every later write for this track goes through its handle: once a
        // search has cleared the list, they are dropped rather than marking
        // whatever row now has this index.
        const std::optional<TrackRow> track = tracks.row(index);
        // Rows of a later list are not this run's.
        if (!track || track->handle.generation != names.generation || !taken(*track, only_rows)) {
            return;
        }
        const RowHandle row = track->handle;
        const std::optional<std::string>& file_name =
            names.file_names[static_cast<std::size_t>(index)];
        const Text& address = track->mp3_address;

        // Rows that cannot succeed fail at once, without a request; the next
        // Download all takes them again.
        if (!file_name) {
            tracks.set_state(row, TrackFailed{FetchFailure::no_target, unusable_name_reason()});
            run.row_ended(false, true);
            return;
        }
        if (address.empty() || has_no_identifier(address)) {
            tracks.set_state(row, TrackFailed{FetchFailure::bad_address, no_address_reason()});
            run.row_ended(false, true);
            return;
        }

        const NamesInFlight::Claim claim(names_in_flight, *file_name, context.control);
        ProgressCell progress(unpaced, row, context.control);
        FileFetchOptions options;
        options.control = &context.control;
        options.on_progress = [&progress](const FetchProgress& now) { progress.show(now); };
        options.rate_limit = context.env.speed_limit;
        options.connections_per_file =
            static_cast<std::size_t>(context.env.transfers.now().connections_per_file);
        // The fetch renames its part file over the target only when the whole
        // body arrived with a success status, so a failure keeps whatever file
        // was there, and the bytes received stay for the next try.
        RetryPolicy policy = context.env.retry_policy;
        policy.wait = [&progress, wait = std::move(policy.wait)](std::chrono::milliseconds span,
                                                                 const TransferControl* control) {
            progress.flush();  // how far the last try got, while the next one waits
            if (wait) {
                return wait(span, control);
            }
            return control == nullptr || control->wait_running_for(span);
        };
        const FileFetchResult result = fetch_with_retries(
            address.view(), context.env.download_folder / *file_name, options, policy);
        progress.close();

        const TrackState done = TrackDone{result.unchanged ? unchanged_note() : Text{}};
        const TrackState outcome =
            result.ok ? done : TrackState{failed_state(result, context.env.retry_policy)};
        try {
            if (result.failure == FetchFailure::stopped) {
                throw WorkerStopped{};
            }
            tracks.set_state(row, outcome);
            run.row_ended(result.ok, !result.ok);
        } catch (const WorkerStopped&) {
            // A stopped row is ready again, so the next Download all resumes it;
            // one whose file is complete says so.
            if (progress.shown() || result.ok) {
                unpaced.set_state(row, result.ok ? done : TrackState{TrackReady{}});
            }
            throw;
        }
    });
    run.finish();
}

}  // namespace vx
