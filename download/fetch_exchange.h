#pragma once

// One request of a file fetch and what came of it: the response's headers
// read, the decision on its body, the body written into the part file, and
// the failure, if any, once the transfer ended.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "download/control_file.h"
#include "download/fetch_result.h"
#include "download/origin_attributes.h"
#include "download/part_file.h"
#include "download/split_rule.h"

namespace vx {

// What a response was used for, settled when its first body byte arrived (or
// when it ended without one).
enum class ExchangePlan {
    undecided,
    write,      // the body went into the part file
    restart,    // the range answer did not fit: empty the part file and ask again without Range
    complete,   // the part file already holds the whole body
    unchanged,  // a 304 to a conditional request: the file in place is current
    refuse,     // failed; nothing more was written
};

struct ExchangeResult {
    ExchangePlan plan = ExchangePlan::undecided;
    std::optional<Failure> failure;  // when the plan is refuse
    long status = 0;                 // the last response's status; 0 when none arrived
    std::uint64_t bytes = 0;         // body bytes written by this request
    std::optional<std::uint64_t> total;
    std::optional<std::chrono::seconds> retry_after;
    bool resumed = false;                     // a fitting continuation was appended
    std::string effective_url;                // where the last response came from, after redirects
    std::optional<TrackValidator> validator;  // the last response's, when usable
    std::string content_type;                 // the last response's label; empty when none
    // With a restart: the next request asks for the whole body, on one
    // connection (a 206 from another copy, or a first piece that cannot be
    // split).
    bool plain_again = false;
    // The restart came from a range answer of another copy of the file.
    bool another_copy = false;
    // Set when the file is split: the request goes on as its first range,
    // still running, its bytes so far in the part file.
    std::optional<HandedOver> handed_over;
};

// What the part file holds of the body, when a request continues it.
struct HeldPrefix {
    std::uint64_t length = 0;  // the bytes from byte 0 on; the request asks from here
    std::string if_range;      // the validator they were asked with
    std::optional<std::uint64_t> total;
};

struct ExchangeRequest {
    std::string address;    // as curl takes it (spaces already escaped)
    std::string asked_url;  // the row's own, for the control file
    // Asks with Range from its end and If-Range; none asks for the whole body.
    std::optional<HeldPrefix> resume;
    // An If-None-Match or If-Modified-Since line, for a request of the whole body.
    std::optional<std::string> condition;
    // Above one, a first response that allows a split hands the running
    // request over instead (see split_validator); what is sent stays the same.
    std::size_t split_connections = 1;
};

// Sends one GET and settles the answer. A body that starts anew begins the
// control file (when it has a validator to resume by); bytes appended are
// noted in it. Empty when curl could not be set up.
std::optional<ExchangeResult> run_exchange(const ExchangeRequest& request, PartFile& part,
                                           ControlFile& control_file,
                                           const FileFetchOptions& options);

}  // namespace vx
