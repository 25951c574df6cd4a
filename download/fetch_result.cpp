#include "download/fetch_result.h"

#include <cerrno>
#include <utility>

#include "text/error_text.h"

namespace vx {

FileFetchResult with_failure(FileFetchResult result, FetchError why) {
    result.ok = false;
    result.failure = why.failure;
    result.reason = std::move(why.reason);
    result.system_error = why.system_error;
    result.curl_code = why.curl_code;
    result.refused = std::move(why.refused);
    return result;
}

FetchError failed_file_step(std::string_view what, int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return {full ? FetchFailure::disk_full : FetchFailure::write_failed,
            std::string(what) + ": " + error_text(error), error};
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
        case FetchFailure::not_audio:
            return true;
        case FetchFailure::http_status:
            return (status >= 500 && status < 600) || status == 408 || status == 429;
        default:
            return false;
    }
}

}  // namespace vx
