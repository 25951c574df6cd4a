#pragma once

// The one value a failed transfer or file step comes to, from the transfer
// loop up to a row's state: its kind, and what the server and the system said.
// Words for it are made where it is shown.

#include <cstddef>
#include <optional>
#include <string>

namespace vx {

// The numbers are kept with a track's outcome: new kinds go at the end.
enum class FailureKind {
    bad_address = 1,    // empty or unparsable address, or a redirect that could not be followed
    no_target,          // no usable target file name
    stopped,            // the control was stopped
    no_connection,      // refused, unresolvable, TLS failure
    connection_reset,   // the connection broke (before or during the body), or no HTTP came back
    cut_off,            // the body ended short of its announced size
    timed_out,          // nothing received for the idle limit
    too_slow,           // under the low-speed limit for a whole window
    http_status,        // a status that was not asked for (see `http_status`)
    too_large,          // the body is over the size cap
    disk_full,          // the next write would leave less than the free-space floor
    write_failed,       // a file could not be written or moved into place
    target_busy,        // another transfer of the same target holds its part file
    empty_body,         // an empty body would have replaced an existing file
    incomplete_answer,  // a 206 that is not the whole body nor the piece asked for
    web_page,           // an HTML or text page where a track was expected
    not_audio,          // the file does not begin as audio does (text, an image)
    replaced_on_save,   // the track's name held another file right after the rename
    out_of_time,        // the running time the caller allowed ran out
};

inline constexpr FailureKind kLastFailureKind = FailureKind::out_of_time;

// How many of a refused body's first bytes are kept to show a user.
inline constexpr std::size_t kShownBodyBytes = 60;

// What a body refused as not audio showed, for the words a user reads.
struct RefusedBody {
    std::string content_type;  // as the response labelled it; empty when it did not
    std::string first_bytes;   // at most kShownBodyBytes, as they came

    friend bool operator==(const RefusedBody&, const RefusedBody&) = default;
};

// What the server and the system said, beside the kind.
struct FailureDetail {
    long http_status = 0;                               // the status that failed it; 0 for none
    int system_error = 0;                               // the errno of a failed file step
    int curl_code = 0;                                  // curl's result (a CURLcode) of a transfer
    std::optional<RefusedBody> refused = std::nullopt;  // with not_audio
};

struct Failure {
    FailureKind kind = FailureKind::stopped;
    long http_status = 0;
    int system_error = 0;
    int curl_code = 0;
    std::optional<RefusedBody> refused = std::nullopt;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// The one way a Failure is made.
Failure failure_of(FailureKind kind, FailureDetail detail = {});

// A file step (a write, a save, a rename) that failed with errno `error`: a
// full disk or quota is disk_full, anything else write_failed.
Failure failed_file_step(int error);

// What curl's result `code` (a CURLcode) means, given the last status seen (0
// for none).
Failure curl_failure(int code, long status);

}  // namespace vx
