#include "app/core/track_file_name.h"
#include "app/core/transfer_lanes.h"
#include "app/core/workers.h"
#include "http/file_fetch.h"

namespace vx {
namespace {

bool due(const Text& status) {
    return status == kStatusReady || status == kStatusFailed;
}

}  // namespace

void download_worker(const WorkerContext& context) {
    TrackWindow& window = context.window;

    const int rows = window.row_count();
    run_in_lanes(context.env.transfers.parallel_downloads, rows, context.control, [&](int row) {
        if (!due(window.cell(row, kStatusColumn))) {
            return;
        }
        const auto file_name = track_file_name(window.cell(row, kNameColumn));
        const Text address = window.cell(row, kMp3AddressColumn);

        // An unresolved row or a name with nothing usable left fails without a
        // request; it is taken again by the next Download all.
        bool ok = false;
        if (file_name && !address.empty()) {
            // The fetch renames its temporary file over the target only when
            // the whole body arrived with a success status, so a failure keeps
            // whatever file was there.
            ok = fetch_to_file(address.view(), context.env.program_dir / *file_name,
                               &context.control)
                     .ok;
        }
        window.set_cell(row, kStatusColumn, ok ? kStatusDone : kStatusFailed);
    });
}

}  // namespace vx
