/*
 * Builds a failed result that carries the last response's status, and sorts failures into those
 * worth another try and those that are not.
 */
#include "download/fetch_result.h"

#include <utility>

namespace vx {

FileFetchResult with_failure(FileFetchResult result, Failure why) {
    // Any status already in `why` is overwritten, so the failure always matches the result's own
    // status.
    why.http_status = result.status;
    result.failure = std::move(why);
    return result;
}

bool FileFetchResult::transient() const {
    if (!failure) {
        return false;
    }
    switch (failure->kind) {
        case FailureKind::no_connection:
        case FailureKind::connection_reset:
        case FailureKind::cut_off:
        case FailureKind::timed_out:
        case FailureKind::too_slow:
        case FailureKind::target_busy:
        case FailureKind::incomplete_answer:
        case FailureKind::not_audio:
            return true;
        case FailureKind::http_status:
            // Judged by the result's status: 503, 408 or 429 retry, 404 does not.
            return (status >= 500 && status < 600) || status == 408 || status == 429;
        // Every other kind, such as too_large, disk_full or web_page, is final.
        default:
            return false;
    }
}

}  // namespace vx
