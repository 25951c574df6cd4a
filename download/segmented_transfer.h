#pragma once

// Fetches the missing ranges of one file on several connections at once, all
// driven by one curl multi handle on the calling thread. Each range's bytes
// are written in place into the part file; the range map records them, and the
// control file keeps the map, so a killed run costs at most its last half second.
//
// A fetch that has already started the file's first GET hands it over as it
// runs: it goes on as the first range, and is closed when it reaches the
// start of the next one, which other connections fetch meanwhile.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/control_file.h"
#include "download/fetch_result.h"
#include "download/range_map.h"
#include "download/rate_limit.h"
#include "download/response_relay.h"
#include "download/segment_plan.h"
#include "http/curl_handle.h"
#include "http/transfer_control.h"

namespace vx {

struct SegmentedFetchRequest {
    std::string address;    // as curl takes it (spaces already escaped)
    std::string validator;  // the If-Range value: the strong ETag, else the Last-Modified date
    std::size_t connections = 1;
};

struct SegmentedFetchOptions {
    const TransferControl* control = nullptr;  // Pause and Stop
    RateLimit* rate_limit = nullptr;           // the program's shared limit; none when null
    // Keeps the map as bytes arrive; begun by the caller. Not kept when null.
    ControlFile* control_file = nullptr;
    std::uint64_t min_piece = kMinPieceBytes;
    std::chrono::milliseconds idle_limit{30000};  // a connection silent this long is cut
    ProxyChoice proxy;                            // the program's proxy for every range
    // A connection silent this long is cut and its range asked for anew from
    // where it stopped, when no other connection of the file with work left
    // has delivered meanwhile.
    std::chrono::milliseconds stall_limit{5000};
    // A range that fails this many times in a row without a byte fails the file.
    int tries_per_range = 5;
    // Before asking again for a range that failed without a byte; a 429 or 503
    // with Retry-After waits as long as it asks (up to a minute).
    std::chrono::milliseconds retry_pause{1000};
    // Ranges cut after some bytes are asked for again at once, up to this many
    // times in a run; then the run fails and the caller's retry takes over,
    // resuming from the map.
    int cuts_per_run = 32;
    std::function<void(const FetchProgress&)> on_progress;  // as bytes arrive
};

// Every byte of the file in the part file (whole), a fall back (a range was
// not served as asked: fetch on one connection instead), or a failure (Stop,
// a write, or a range that failed again and again).
struct SegmentedFetchResult {
    bool fall_back = false;
    std::optional<Failure> failure = std::nullopt;
    long status = 0;                   // the answer that made it fall back or fail; 0 when none
    std::uint64_t bytes = 0;           // body bytes written in this run
    std::size_t requests = 0;          // range requests sent
    std::size_t most_connections = 0;  // the most that ran at once
    bool another_copy = false;         // it fell back because a range came from another copy

    bool whole() const noexcept { return !fall_back && !failure; }
};

// A first GET under way, handed over by the fetch that started it. Its body
// has been judged (the whole file, or the asked range of it) and written up to
// `position`, which the map already holds up to; the relay's sinks are
// replaced here. `easy` is still added to `multi`, which then drives all
// connections of the file.
struct FirstResponse {
    CurlMulti multi;
    CurlEasy easy;
    CurlSlist headers;  // the request's, kept alive with it
    std::unique_ptr<ResponseRelay> relay;
    std::uint64_t position = 0;   // the file offset of the next body byte it delivers
    std::uint64_t asked_end = 0;  // one past the last byte it asked for; 0: to the end
};

// `part_fd` is the part file, open for writing (never with O_APPEND); `map`
// says what it holds, and is kept up to date. The map's total is the file's size.
SegmentedFetchResult fetch_segments(int part_fd, RangeMap& map,
                                    const SegmentedFetchRequest& request,
                                    const SegmentedFetchOptions& options,
                                    std::optional<FirstResponse> first = std::nullopt);

}  // namespace vx
