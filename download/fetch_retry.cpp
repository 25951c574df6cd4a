#include "download/fetch_retry.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vx {
namespace {

bool wait_on_control(std::chrono::milliseconds span, const TransferControl* control) {
    if (control == nullptr) {
        std::this_thread::sleep_for(span);
        return true;
    }
    return control->wait_running_for(span);
}

std::chrono::milliseconds wait_before_retry(const FileFetchResult& result, std::size_t retry,
                                            const RetryPolicy& policy) {
    const bool asked = result.failed_with(FailureKind::http_status) &&
                       (result.status == 429 || result.status == 503) && result.retry_after;
    if (asked) {
        return std::chrono::milliseconds(std::min(*result.retry_after, policy.max_retry_after));
    }
    return policy.waits[retry];
}

// A body that broke off on its way.
bool cut(const FileFetchResult& result) {
    return result.failed_with(FailureKind::cut_off) ||
           result.failed_with(FailureKind::connection_reset);
}

}  // namespace

FileFetchResult fetch_with_retries(std::string_view url, const std::filesystem::path& target,
                                   const FileFetchOptions& options, const RetryPolicy& policy) {
    FileFetchOptions tried = options;
    FileFetchResult result = fetch_to_file(url, target, tried);
    // How far the body was before this call's first try.
    std::uint64_t furthest = result.received >= result.bytes ? result.received - result.bytes : 0;
    std::size_t retry = 0;
    while (result.transient()) {
        // Once another copy of the file answered a range, the file was started
        // over once; from then on only whole bodies are asked for, and one that
        // breaks off again fails the track rather than mixing copies.
        tried.whole_bodies_only = tried.whole_bodies_only || result.another_copy;
        if (tried.whole_bodies_only && cut(result)) {
            break;
        }
        if (result.received >= furthest + policy.progress_for_prompt_retry) {
            furthest = result.received;
            retry = 0;
            result = fetch_to_file(url, target, tried);
            continue;
        }
        furthest = std::max(furthest, result.received);
        if (retry == policy.waits.size()) {
            break;
        }
        const auto span = wait_before_retry(result, retry, policy);
        ++retry;
        const bool waited = policy.wait ? policy.wait(span, options.control)
                                        : wait_on_control(span, options.control);
        if (!waited) {
            // The part file stays as the last try left it.
            return with_failure(std::move(result), failure_of(FailureKind::stopped));
        }
        result = fetch_to_file(url, target, tried);
    }
    return result;
}

}  // namespace vx
