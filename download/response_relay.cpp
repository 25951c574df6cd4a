/*
 * Relays curl's header and body callbacks to whichever sinks the relay holds at each call, so
 * swapping a sink redirects a running transfer.
 */
#include "download/response_relay.h"

namespace vx {

void ResponseRelay::attach(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

size_t ResponseRelay::on_header(char* data, size_t size, size_t count, void* user) {
    const auto* relay = static_cast<const ResponseRelay*>(user);
    if (relay->header_) {
        relay->header_(std::string_view(data, size * count));
    }
    // Header lines are always reported as fully taken, so a missing header sink never ends the
    // transfer.
    return size * count;
}

size_t ResponseRelay::on_body(char* data, size_t size, size_t count, void* user) {
    const auto* relay = static_cast<const ResponseRelay*>(user);
    // Nobody to take the bytes: the transfer ends rather than lose them unseen.
    return relay->body_ ? relay->body_(data, size * count) : 0;
}

}  // namespace vx
