#include <chrono>

#include "app/core/download_status.h"
#include "app/core/names_in_flight.h"
#include "app/core/progress_cell.h"
#include "app/core/track_file_name.h"
#include "app/core/transfer_lanes.h"
#include "app/core/workers.h"
#include "download/fetch_retry.h"

namespace vx {
namespace {

// A row whose page named no identifier has the media server's base followed
// directly by ".mp3": there is nothing to fetch.
bool has_no_identifier(const Text& address) {
    return address.view().ends_with("/.mp3");
}

TrackFailed failed_state(const FileFetchResult& result, const RetryPolicy& policy) {
    Text reason = download_failure_reason(result);
    if (result.transient() && !policy.waits.empty()) {
        reason += retried_note(policy.waits.size());
    }
    return TrackFailed{result.failure, std::move(reason)};
}

}  // namespace

void download_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    TrackList& unpaced = context.env.tracks;
    NamesInFlight names_in_flight;

    const int rows = tracks.row_count();
    run_in_lanes(context.env.transfers.parallel_downloads, rows, context.control, [&](int index) {
        // Every later write for this track goes through its handle: once a
        // search has cleared the list, they are dropped rather than marking
        // whatever row now has this index.
        const std::optional<TrackRow> track = tracks.row(index);
        if (!track || !is_due(track->state)) {
            return;
        }
        const RowHandle row = track->handle;
        const auto file_name = track_file_name(track->name);
        const Text& address = track->mp3_address;

        // Rows that cannot succeed fail at once, without a request; the next
        // Download all takes them again.
        if (!file_name) {
            tracks.set_state(row, TrackFailed{FetchFailure::no_target, unusable_name_reason()});
            return;
        }
        if (address.empty() || has_no_identifier(address)) {
            tracks.set_state(row, TrackFailed{FetchFailure::bad_address, no_address_reason()});
            return;
        }

        const NamesInFlight::Claim claim(names_in_flight, *file_name, context.control);
        ProgressCell progress(unpaced, row);
        FileFetchOptions options;
        options.control = &context.control;
        options.on_progress = [&progress](const FetchProgress& now) { progress.show(now); };
        options.rate_limit = context.env.speed_limit;
        options.connections_per_file =
            static_cast<std::size_t>(context.env.transfers.connections_per_file);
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
            address.view(), context.env.program_dir / *file_name, options, policy);

        const TrackState outcome = result.ok
                                       ? TrackState{TrackDone{}}
                                       : TrackState{failed_state(result, context.env.retry_policy)};
        try {
            if (result.failure == FetchFailure::stopped) {
                throw WorkerStopped{};
            }
            tracks.set_state(row, outcome);
        } catch (const WorkerStopped&) {
            // A stopped row is ready again, so the next Download all resumes it;
            // one whose file is complete says so.
            if (progress.shown() || result.ok) {
                unpaced.set_state(row,
                                  result.ok ? TrackState{TrackDone{}} : TrackState{TrackReady{}});
            }
            throw;
        }
    });
}

}  // namespace vx
