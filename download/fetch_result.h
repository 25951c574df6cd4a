#pragma once

// What a file fetch is asked with and what it gives back: its options, its
// progress as bytes arrive, and its result with the kind of failure, if any.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/origin_attributes.h"
#include "download/rate_limit.h"
#include "http/failure.h"
#include "http/proxy_choice.h"
#include "http/transfer_control.h"

namespace vx {

struct FetchProgress {
    std::uint64_t received = 0;          // bytes of the body on disk so far, resumed ones included
    std::optional<std::uint64_t> total;  // the whole body's size, when known
};

// A step the caller adds to a download's finish: it works on the judged body
// through the part file's descriptor only, before the file is made durable,
// recorded and moved into place. A failure fails the track: the track in
// place stays as it was, and the body is dropped.
using FinishStep = std::function<std::optional<Failure>(int fd)>;

struct FileFetchOptions {
    const TransferControl* control = nullptr;               // Pause and Stop
    std::function<void(const FetchProgress&)> on_progress;  // on the fetching thread as bytes
                                                            // arrive (the caller throttles)
    std::uint64_t max_body_bytes = 4ull << 30;              // larger bodies fail
    std::uint64_t min_free_bytes = 100ull << 20;  // free-space floor on the target's file system
    std::chrono::milliseconds idle_limit{30000};
    std::uint64_t low_speed_bytes_per_second = 1024;
    std::chrono::milliseconds low_speed_window{60000};
    // Sets the finished file's origin attributes; tests put in one that refuses.
    SetAttribute set_attribute = ::fsetxattr;
    // The program's one speed limit, shared with every other transfer; none when null.
    RateLimit* rate_limit = nullptr;
    // More than one: a file whose server serves byte ranges for it, at least
    // kMinSplitBytes long, arrives as that many ranges at once. One sends
    // exactly what the plain fetch sends.
    std::size_t connections_per_file = 1;
    // The program's proxy; by default none, not even the environment's.
    ProxyChoice proxy;
    // Whole bodies only: no split, no resume. For the tries after another
    // copy of the file answered, when held bytes can no longer be trusted to
    // go with what comes.
    bool whole_bodies_only = false;
    // Run in this order on every finished body.
    std::vector<FinishStep> finish_steps;
};

// Whether the file is in place, and if not, why.
struct FileFetchResult {
    std::optional<Failure> failure = std::nullopt;  // none: the file is in place
    long status = 0;             // the last response's status code; 0 when none arrived
    std::uint64_t bytes = 0;     // body bytes received in this try
    std::uint64_t received = 0;  // bytes of the body on disk after this try, resumed ones included
    std::optional<std::uint64_t> total;               // the whole body's size when known
    std::optional<std::chrono::seconds> retry_after;  // from Retry-After on 429 and 503
    bool resumed = false;  // this try asked for and got a 206 continuation
    // The file in place was saved from this address before and the server
    // said it has not changed since (304): nothing was moved.
    bool unchanged = false;
    // A range answer came from another copy of the file than the bytes held
    // (another validator, or none): they were dropped and the whole body was
    // asked for again.
    bool another_copy = false;

    bool ok() const noexcept { return !failure.has_value(); }
    // Whether it failed with `kind`.
    bool failed_with(FailureKind kind) const noexcept { return failure && failure->kind == kind; }
    // Worth another try: no connection, a broken or cut-off transfer, a
    // silent or too slow one, a busy target, an incomplete answer, a body
    // that is not audio (a cache's or a limiter's page), and 5xx, 408 and 429.
    bool transient() const;
};

// The one way a result fails: the failure goes with the last response's status.
FileFetchResult with_failure(FileFetchResult result, Failure why);

}  // namespace vx
