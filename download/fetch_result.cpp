#include "download/fetch_result.h"

#include <utility>

namespace vx {

FileFetchResult with_failure(FileFetchResult result, FetchError why) {
    result.ok = false;
    result.failure = why.failure;
    result.reason = std::move(why.reason);
    result.system_error = why.system_error;
    result.curl_code = why.curl_code;
    return result;
}

bool FileFetchResult::transient() const {
    switch (failure) {
        case FetchFailure::no_connection:
        case FetchFailure::connection_reset:
        case FetchFailure::cut_off:
        case FetchFailure::timed_out:
        case FetchFailure::too_slow:
        case FetchFailure::target_busy:
        case FetchFailure::incomplete_answer:
            return true;
        case FetchFailure::http_status:
            return (status >= 500 && status < 600) || status == 408 || status == 429;
        default:
            return false;
    }
}

}  // namespace vx
