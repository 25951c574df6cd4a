/*
 * Turns an errno from a failed file step, or curl's result code, into a Failure; failure_of fills
 * every field from a FailureDetail, and curl results are sorted into kinds by the code and the
 * last status seen.
 */
#include "http/failure.h"

#include <curl/curl.h>

#include <cerrno>
#include <utility>

#include "http/tls_failure.h"

namespace vx {
namespace {

// Checked in order: TLS codes first, then the connecting codes and a short body. Only when none of
// these matched does a 3xx status decide, and anything else counts as a broken connection.
FailureKind kind_of_curl_result(CURLcode code, long status) {
    if (is_tls_failure(code)) {
        return FailureKind::no_connection;
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:  // only connecting has a time limit
            return FailureKind::no_connection;
        case CURLE_PARTIAL_FILE:
            return FailureKind::cut_off;
        default:
            break;
    }
    // A redirect that could not be followed (a loop, another scheme).
    if (status >= 300 && status < 400) {
        return code == CURLE_TOO_MANY_REDIRECTS ? FailureKind::http_status
                                                : FailureKind::bad_address;
    }
    return FailureKind::connection_reset;
}

}  // namespace

Failure failure_of(FailureKind kind, FailureDetail detail) {
    return Failure{.kind = kind,
                   .http_status = detail.http_status,
                   .system_error = detail.system_error,
                   .curl_code = detail.curl_code,
                   .refused = std::move(detail.refused)};
}

Failure failed_file_step(int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return failure_of(full ? FailureKind::disk_full : FailureKind::write_failed,
                      {.system_error = error});
}

Failure curl_failure(int code, long status) {
    const FailureKind kind = kind_of_curl_result(static_cast<CURLcode>(code), status);
    // The status is kept only for http_status: TOO_MANY_REDIRECTS with status 302 keeps 302, while
    // a refused connect keeps 0.
    return failure_of(
        kind, {.http_status = kind == FailureKind::http_status ? status : 0, .curl_code = code});
}

}  // namespace vx
