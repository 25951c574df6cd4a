/*
 * Builds the failure values a row carries after a page or file fetch, and decides which states
 * Download all takes up again.
 */
#include "app/core/list/track_state.h"

#include "http/url_parts.h"

namespace vx {

std::optional<PageFailure> page_failure_of(std::string_view address, std::string_view status_text,
                                           int transport_code, bool proxied) {
    const WebAccessOutcome call = web_access_outcome(status_text);
    // A successful call yields no failure whatever transport_code says.
    if (call.success()) {
        return std::nullopt;
    }
    // When crack_url cannot split the address, the whole address serves as the host, so the
    // failure still names where it went.
    const std::optional<UrlParts> parts = crack_url(address);
    return PageFailure{.kind = PageFailure::Kind::unread,
                       .host = parts ? parts->host : std::string(address),
                       .call = call,
                       .transport_code = transport_code,
                       .proxied = proxied};
}

TrackFailed track_failed(const FileFetchResult& result, bool proxied, int retries) {
    // A result that records no failure becomes a stopped failure, so the row always carries one.
    return TrackFailed{
        .failure = result.failure.value_or(failure_of(FailureKind::stopped)),
        .received = result.received,
        .total = result.total,
        .proxied = proxied,
        .retries = retries,
    };
}

bool is_due(const TrackState& state) {
    // Unmarked, downloading and done rows are not due.
    return std::holds_alternative<TrackReady>(state) ||
           std::holds_alternative<TrackFailed>(state) ||
           std::holds_alternative<TrackStopped>(state) ||
           std::holds_alternative<TrackCollected>(state);
}

}  // namespace vx
