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

bool due(const Text& status) {
    return status == kStatusReady || status == kStatusFailed;
}

// A row whose page named no identifier has the media server's base followed
// directly by ".mp3": there is nothing to fetch.
bool has_no_identifier(const Text& address) {
    return address.view().ends_with("/.mp3");
}

Text failure_tip(const FileFetchResult& result, const RetryPolicy& policy) {
    Text tip = download_failure_reason(result);
    if (result.transient() && !policy.waits.empty()) {
        tip += retried_note(policy.waits.size());
    }
    return tip;
}

}  // namespace

void download_worker(const WorkerContext& context) {
    TrackWindow& window = context.window;
    TrackWindow& unpaced = context.env.window;
    NamesInFlight names_in_flight;

    const int rows = window.row_count();
    run_in_lanes(context.env.transfers.parallel_downloads, rows, context.control, [&](int row) {
        if (!due(window.cell(row, kStatusColumn))) {
            return;
        }
        const auto file_name = track_file_name(window.cell(row, kNameColumn));
        const Text address = window.cell(row, kMp3AddressColumn);

        // Rows that cannot succeed fail at once, without a request; the next
        // Download all takes them again.
        if (!file_name || address.empty() || has_no_identifier(address)) {
            window.set_cell(row, kStatusColumn, kStatusFailed);
            window.set_cell_tip(row, kStatusColumn,
                                file_name ? no_address_reason() : unusable_name_reason());
            return;
        }

        const NamesInFlight::Claim claim(names_in_flight, *file_name, context.control);
        ProgressCell progress(unpaced, row);
        FileFetchOptions options;
        options.control = &context.control;
        options.on_progress = [&progress](const FetchProgress& now) { progress.show(now); };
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

        const Text status = result.ok ? kStatusDone : kStatusFailed;
        try {
            if (result.failure == FetchFailure::stopped) {
                throw WorkerStopped{};
            }
            window.set_cell(row, kStatusColumn, status);
            if (!result.ok) {
                window.set_cell_tip(row, kStatusColumn,
                                    failure_tip(result, context.env.retry_policy));
            }
        } catch (const WorkerStopped&) {
            // A stopped row is ready again, so the next Download all resumes it;
            // one whose file is complete says so.
            if (progress.shown() || result.ok) {
                unpaced.set_cell(row, kStatusColumn, result.ok ? kStatusDone : kStatusReady);
            }
            throw;
        }
    });
}

}  // namespace vx
