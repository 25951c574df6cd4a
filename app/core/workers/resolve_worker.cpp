#include <optional>

#include "app/core/site/site_addresses.h"
#include "app/core/workers/search_feed.h"
#include "app/core/workers/transfer_lanes.h"
#include "app/core/workers/workers.h"
#include "http/web_access.h"
#include "text/control_characters.h"
#include "text/text_between.h"

namespace vx {
namespace {

constexpr std::string_view kIdentifierStart = "url: musicUrl + '";
// Ends in a carriage return, no line feed.
constexpr std::string_view kIdentifierEnd = ".mp3',\r";
// How often a run that waits for its search's further pages looks whether it
// was stopped or paused: well inside the 200 ms a Stop may take.
constexpr std::chrono::milliseconds kFeedLook{50};

}  // namespace

// At its end the run simply ends: stopping whatever the slots hold by then
// could cut off a newer search or a download started meanwhile.
void resolve_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    const SiteAddresses& sites = context.env.sites;

    // Without a feed, rows added later are not visited. With one, the rows
    // its search appends are, as they come, and only those of its own list.
    const SearchFeed* const feed = context.env.search_feed.get();
    const auto lanes = [&transfers = context.env.transfers] {
        return transfers.now().parallel_resolves;
    };
    // Side by side, the lanes keep their connections to the catalogue site
    // open, each its own: on a far site a new connection costs two round
    // trips more than the request itself. One lane opens one per page, as
    // always.
    KeptConnections connections;
    const auto visit = [&](int row) {
        // A link that would take the request off the catalogue site is not
        // followed: the row stays unresolved. A redirect that would is a
        // failed fetch: no identifier.
        const std::optional<TrackRow> track = tracks.row(row);
        if (!track || (feed != nullptr && track->handle.generation != feed->generation())) {
            return;
        }
        const std::optional<Text> page_address = track_page_address(sites, track->link);
        if (!page_address) {
            return;
        }
        WebAccessParams params;
        params.control = &context.control;
        params.proxy_choice = context.env.proxy;
        params.connections = lanes() > 1 ? &connections : nullptr;
        // A redirect may not take the page off the catalogue site either.
        params.same_site_only = true;
        const Text page = web_access(*page_address, params);
        Text identifier = text_between(page, kIdentifierStart, kIdentifierEnd);
        // One that holds a control character is taken for none: such bytes
        // would reach the address cell and, pasted, a shell.
        if (holds_control_character(identifier.view())) {
            identifier = Text();
        }
        tracks.set_cell(track->handle, kMp3AddressColumn, sites.media_base + identifier + ".mp3");
    };
    if (feed == nullptr) {
        run_in_lanes(lanes, tracks.row_count(), context.control, visit);
        return;
    }
    int visited = 0;
    for (SearchFeed::Rows rows = feed->rows(); rows.count > visited || !rows.ended;
         rows = feed->wait_beyond(visited, kFeedLook)) {
        pace(context.control);
        if (rows.count > visited) {
            const int first = visited;
            run_in_lanes(lanes, rows.count - first, context.control,
                         [&](int row) { visit(first + row); });
            visited = rows.count;
        }
    }
}

}  // namespace vx
