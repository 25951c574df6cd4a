#pragma once

// What to do with a response to a download request, from the response's
// status and Content-Range and what is already held: values in, a decision
// out, so that one rule serves the whole body and, later, each byte range of
// a split download alike.

#include <cstdint>
#include <optional>

#include "download/resume_headers.h"

namespace vx {

// What the response says about its body.
struct ResponseFacts {
    long status = 0;
    // None when absent or when it does not parse: either way it fits nothing.
    std::optional<ContentRange> content_range;
    // Content-Length; none when not announced.
    std::optional<std::uint64_t> content_length;
};

// What the request asked for and what is held already.
struct HeldBytes {
    std::uint64_t asked_from = 0;              // where the asked range begins; 0: no Range was sent
    std::uint64_t held = 0;                    // bytes already received and kept
    std::optional<std::uint64_t> known_total;  // the body's size as the control file keeps it
};

enum class ResumeAction {
    append,          // a fitting continuation: write it after the held bytes
    start_over,      // the whole body: drop what is held and write this one
    ask_again,       // the answer does not fit the held bytes: drop them, ask without Range
    complete,        // nothing left to send: the held bytes are the whole body
    refuse_status,   // a status that carries no body to keep
    refuse_partial,  // a 206 to a request without Range that is not the whole body
};

struct ResumeDecision {
    ResumeAction action = ResumeAction::refuse_status;
    // The whole body's size when the response (or what is kept) tells it.
    std::optional<std::uint64_t> total;
};

ResumeDecision decide_resume(const ResponseFacts& response, const HeldBytes& held);

}  // namespace vx
