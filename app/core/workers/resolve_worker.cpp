#include <optional>

#include "app/core/site/site_addresses.h"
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

}  // namespace

// At its end the run simply ends: stopping whatever the slots hold by then
// could cut off a newer search or a download started meanwhile.
void resolve_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    const SiteAddresses& sites = context.env.sites;

    // Rows added later are not visited.
    const int rows = tracks.row_count();
    const auto lanes = [&transfers = context.env.transfers] {
        return transfers.now().parallel_resolves;
    };
    // Side by side, the lanes keep their connections to the catalogue site
    // open, each its own: on a far site a new connection costs two round
    // trips more than the request itself. One lane opens one per page, as
    // always.
    KeptConnections connections;
    run_in_lanes(lanes, rows, context.control, [&](int row) {
        // A link that would take the request off the catalogue site is not
        // followed: the row stays unresolved. A redirect that would is a
        // failed fetch: no identifier.
        const std::optional<TrackRow> track = tracks.row(row);
        if (!track) {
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
    });
}

}  // namespace vx
