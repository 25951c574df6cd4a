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
#include "http/proxy_choice.h"
#include "http/transfer_control.h"
#include "text/outcome.h"

namespace vx {

enum class FetchFailure {
    none,
    bad_address,        // empty or unparsable address
    no_target,          // no usable target file name
    stopped,            // the control was stopped
    no_connection,      // refused, unresolvable, TLS failure
    connection_reset,   // the connection broke (before or during the body), or no HTTP came back
    cut_off,            // the body ended short of its announced size
    timed_out,          // nothing received for the idle limit
    too_slow,           // under the low-speed limit for a whole window
    http_status,        // a non-2xx status (see `status`)
    too_large,          // the body is over the size cap
    disk_full,          // the next write would leave less than the free-space floor
    write_failed,       // the part file could not be written or moved into place
    target_busy,        // another transfer of the same target holds its part file
    empty_body,         // an empty body would have replaced an existing file
    incomplete_answer,  // a 206 that is not the whole body nor the piece asked for
    web_page,           // an HTML or text page where a track was expected
    not_audio,          // the file does not begin as audio does (text, an image)
    replaced_on_save,   // the track's name held another file right after the rename
};

// How many of a refused body's first bytes are kept to show a user.
inline constexpr std::size_t kShownBodyBytes = 60;

// What a body refused as not audio showed, for the words a user reads.
struct RefusedBody {
    std::string content_type;  // as the response labelled it; empty when it did not
    std::string first_bytes;   // at most kShownBodyBytes, as they came

    friend bool operator==(const RefusedBody&, const RefusedBody&) = default;
};

// A failure and its reason (in English, for logs), with what the system
// said: an errno, or curl's result code.
struct FetchError {
    FetchFailure failure = FetchFailure::none;
    std::string reason;
    int system_error = 0;
    int curl_code = 0;
    std::optional<RefusedBody> refused = std::nullopt;  // with not_audio
};

struct FetchProgress {
    std::uint64_t received = 0;          // bytes of the body on disk so far, resumed ones included
    std::optional<std::uint64_t> total;  // the whole body's size, when known
};

// A step the caller adds to a download's finish: it works on the judged body
// through the part file's descriptor only, before the file is made durable,
// recorded and moved into place. A failure fails the track: the track in
// place stays as it was, and the body is dropped.
using FinishStep = std::function<std::optional<FetchError>(int fd)>;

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

// `ok` and `reason` say whether the file is in place, and if not, why (in
// English, for logs).
struct FileFetchResult : Outcome {
    long status = 0;             // the last response's status code; 0 when none arrived
    std::uint64_t bytes = 0;     // body bytes received in this try
    std::uint64_t received = 0;  // bytes of the body on disk after this try, resumed ones included
    std::optional<std::uint64_t> total;  // the whole body's size when known
    FetchFailure failure = FetchFailure::none;
    std::optional<std::chrono::seconds> retry_after;  // from Retry-After on 429 and 503
    bool resumed = false;  // this try asked for and got a 206 continuation
    // What the system said, for the words a user reads: the errno of a failed
    // file step, and curl's result code (a CURLcode) of a failed transfer; 0
    // when not that kind of failure.
    int system_error = 0;
    int curl_code = 0;
    // The file in place was saved from this address before and the server
    // said it has not changed since (304): nothing was moved.
    bool unchanged = false;
    // A range answer came from another copy of the file than the bytes held
    // (another validator, or none): they were dropped and the whole body was
    // asked for again.
    bool another_copy = false;
    // With not_audio: what the body showed.
    std::optional<RefusedBody> refused = std::nullopt;

    // Worth another try: no connection, a broken or cut-off transfer, a
    // silent or too slow one, a busy target, an incomplete answer, a body
    // that is not audio (a cache's or a limiter's page), and 5xx, 408 and 429.
    bool transient() const;
};

// A file step (a write, a save, a rename) that failed with errno `error`: a
// full disk or quota is disk_full, anything else write_failed, and the
// reason says what failed in the system's words.
FetchError failed_file_step(std::string_view what, int error);

// The one way a failed result is made: its kind, its reason and what the
// system said go together, whichever path failed.
FileFetchResult with_failure(FileFetchResult result, FetchError why);

}  // namespace vx
