/*
 * Maps libcurl result codes, and for proxied requests the HTTP status too, to ConnectFailure
 * values: one mapping for direct connections and one for connections through a proxy.
 */
#include "app/core/run/connect_failure.h"

#include <curl/curl.h>

#include "http/tls_failure.h"

namespace vx {

ConnectFailure proxy_failure(int curl_code, long http_status) {
    // A 407 status is the proxy asking for credentials and wins over whatever the curl code says.
    if (http_status == 407) {
        return ConnectFailure::proxy_credentials;
    }
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_CONNECT:
            return ConnectFailure::proxy_refused;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ConnectFailure::proxy_not_found;
        case CURLE_PROXY:
            return ConnectFailure::proxy_rejected;
        default:
            return ConnectFailure::unknown;
    }
}

ConnectFailure connect_failure_from_curl(int curl_code) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_CONNECT:
            return ConnectFailure::refused;
        case CURLE_OPERATION_TIMEDOUT:
            return ConnectFailure::timed_out;
        case CURLE_COULDNT_RESOLVE_HOST:
            return ConnectFailure::host_not_found;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ConnectFailure::proxy_not_found;
        default:
            // Codes not listed above go to is_tls_failure: those it accepts map to tls_failed,
            // every other code to unknown.
            return is_tls_failure(static_cast<CURLcode>(curl_code)) ? ConnectFailure::tls_failed
                                                                    : ConnectFailure::unknown;
    }
}

}  // namespace vx
