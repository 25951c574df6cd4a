#include <optional>

#include "app/core/site/site_addresses.h"
#include "app/core/workers/resolve_watch.h"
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
    // The catalogue is the site of the list page the rows came from; the
    // media server is that site's, or the one the user named.
    const ListOrigin list = context.env.tracks.list_origin();
    // However the run ends, a Download all waits for it no longer.
    const ResolveWatchEnd watched(context.env.resolve_watch.get(), list.generation);
    const Text site = catalogue_site_of(list.address.view());
    const std::optional<Text> media_base =
        media_base_for(context.env.sites, site, context.env.media_base);

    // Without a feed, rows added later are not visited. With one, the rows
    // its search appends are, as they come, and only those of its own list.
    const SearchFeed* const feed = context.env.search_feed.get();
    if (feed != nullptr && feed->generation() != list.generation) {
        return;  // a newer search has cleared the list already
    }
    const auto lanes = [&transfers = context.env.transfers] {
        return transfers.now().parallel_resolves;
    };
    // Side by side, the lanes keep their connections to the catalogue site
    // open, each its own: on a far site a new connection costs two round
    // trips more than the request itself. One lane opens one per page, as
    // always.
    KeptConnections connections;
    // False once the run was stopped.
    const auto visit_row = [&](int row) {
        // A link that would take the request off the catalogue site is not
        // followed: the row stays unresolved. A redirect that would is a
        // failed fetch. Either way the row keeps why, and no address.
        const std::optional<TrackRow> track = tracks.row(row);
        if (!track || track->handle.generation != list.generation) {
            return track.has_value() || !tracks.stopped();  // none: no such row, or stopped
        }
        const auto unresolved = [&](const std::optional<PageFailure>& why) {
            if (!pace(context.control)) {
                return false;
            }
            context.env.tracks.set_cell(track->handle, kMp3AddressColumn, Text());
            context.env.tracks.set_page_failure(track->handle, why);
            return true;
        };
        const std::optional<Text> page_address = track_page_address(site, track->link);
        if (!page_address) {
            return unresolved(PageFailure{.kind = PageFailure::Kind::off_site});
        }
        // Without a media server an identifier names nothing to fetch.
        if (!media_base) {
            return unresolved(PageFailure{.kind = PageFailure::Kind::no_media_server});
        }
        WebAccessParams params;
        params.control = &context.control;
        params.proxy_choice = context.env.proxy;
        params.connections = lanes() > 1 ? &connections : nullptr;
        // A redirect may not take the page off the catalogue site either.
        params.same_site_only = true;
        const Text page = web_access(*page_address, params);
        const std::optional<PageFailure> failure =
            page_failure_of(page_address->view(), params.status_text.view(), params.transport_code,
                            goes_through_proxy(context.env.proxy, page_address->view()));
        if (failure) {
            return unresolved(failure);  // a stopped run marks nothing
        }
        Text identifier = text_between(page, kIdentifierStart, kIdentifierEnd);
        // One that holds a control character is taken for none: such bytes
        // would reach the address cell and, pasted, a shell. A page that names
        // no identifier leaves the address empty: there is nothing to fetch.
        if (identifier.empty() || holds_control_character(identifier.view())) {
            return unresolved(std::nullopt);
        }
        context.env.tracks.set_page_failure(track->handle, std::nullopt);
        // Refused: a row of another list, or the run was stopped.
        return tracks.set_cell(track->handle, kMp3AddressColumn,
                               *media_base + identifier + ".mp3") ||
               !tracks.stopped();
    };
    const auto visit = [&](int row) {
        if (!visit_row(row)) {
            return false;
        }
        if (ResolveWatch* watch = context.env.resolve_watch.get()) {
            watch->visited(list.generation, row);
        }
        return true;
    };
    if (feed == nullptr) {
        // Stopped or not, the run ends with its lanes.
        static_cast<void>(run_in_lanes(lanes, tracks.row_count(), context.control, visit));
        return;
    }
    int visited = 0;
    for (SearchFeed::Rows rows = feed->rows(); rows.count > visited || !rows.ended;
         rows = feed->wait_beyond(visited, kFeedLook)) {
        if (!pace(context.control)) {
            return;
        }
        if (rows.count > visited) {
            const int first = visited;
            if (!run_in_lanes(lanes, rows.count - first, context.control,
                              [&](int row) { return visit(first + row); })) {
                return;
            }
            visited = rows.count;
        }
    }
}

}  // namespace vx
