#include "app/core/run/search_outcome.h"

#include "http/url_parts.h"
#include "http/web_access_outcome.h"

namespace vx {
namespace {

// The host the address names, or the address itself when it names none.
Text address_host(std::string_view address) {
    const auto parts = crack_url(address);
    return parts ? Text(parts->host) : Text(address);
}

}  // namespace

SearchOutcome search_outcome_from_web_access(std::string_view address, std::string_view status_text,
                                             int tracks_found) {
    using Kind = SearchOutcome::Kind;
    SearchOutcome outcome;
    const WebAccessOutcome call = web_access_outcome(status_text);
    using Call = WebAccessOutcome::Kind;
    if (call.kind == Call::bad_address) {
        outcome.kind = Kind::bad_address;
    } else if (call.kind == Call::send_failed || call.kind == Call::headers_refused) {
        // Both mean the request never went out.
        outcome.kind = Kind::connect_failed;
        outcome.host = address_host(address);
    } else if (call.kind == Call::no_response) {
        outcome.kind = Kind::no_response;
    } else if (call.kind == Call::read_failed) {
        outcome.kind = Kind::read_failed;
    } else if (call.kind == Call::answered && !call.success()) {
        outcome.kind = Kind::http_error;
        outcome.http_status = call.http_status;
    } else {
        // A 2xx page, or a status text of no known form: the tracks decide.
        outcome.kind = tracks_found > 0 ? Kind::found_tracks : Kind::no_tracks;
    }
    return outcome;
}

}  // namespace vx
