#pragma once

// The plain file fetch with retries: a transient failure is tried again after
// a growing wait, and every retry resumes from the bytes already received.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "download/file_fetch.h"
#include "download/resume_headers.h"
#include "http/transfer_control.h"

namespace vx {

struct RetryPolicy {
    // One wait before each extra try.
    std::vector<std::chrono::milliseconds> waits{std::chrono::milliseconds(1000),
                                                 std::chrono::milliseconds(2000),
                                                 std::chrono::milliseconds(4000)};
    // A server's Retry-After is honoured up to this.
    std::chrono::seconds max_retry_after = kLongestRetryAfter;
    // A try that took the body at least this much further than any try before
    // it is tried again at once, and the count of tries starts anew: the
    // connection broke, the server did not go away. The waits and the count
    // are for tries that get nowhere.
    std::uint64_t progress_for_prompt_retry = 64 * 1024;
    // Waits `span` under `control`: paused time does not count, Stop ends it;
    // false when stopped. Empty: the real wait on the control.
    std::function<bool(std::chrono::milliseconds span, const TransferControl* control)> wait;
};

// One try, then up to waits.size() more while the failure is transient (after
// a try that got the body further, at once and with the count started anew).
// A Retry-After on 429 or 503 replaces the wait, capped at max_retry_after.
// After another copy of the file answered a range, later tries ask for whole
// bodies only, and a body that breaks off again is not tried again.
// Returns the last try's result (failure `stopped` when a wait was stopped).
FileFetchResult fetch_with_retries(std::string_view url, const std::filesystem::path& target,
                                   const FileFetchOptions& options, const RetryPolicy& policy = {});

}  // namespace vx
