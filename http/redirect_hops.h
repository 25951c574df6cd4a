#pragma once

// Following the hops of one web_access call: each request goes out, the
// redirects the Windows stack would follow are followed, and the final
// response's header block and body come back, within one deadline for the
// whole call.

#include <string>

#include "http/kept_connections.h"
#include "http/transfer_control.h"
#include "http/web_request.h"
#include "text/outcome.h"
#include "text/text.h"

namespace vx {

// The most a call keeps of a body; a server that sends more must not exhaust memory.
inline constexpr std::size_t kMaxWebBodyBytes = std::size_t{64} << 20;
// The call's running time across all hops may be this many phase limits.
inline constexpr int kDeadlineInPhaseLimits = 4;

// How the final response's body ended.
enum class BodyEnd {
    complete,
    broken,       // the connection failed or the body passed its limit
    out_of_time,  // the call's deadline ran out while the body was arriving
};

struct HopOptions {
    bool block_redirects = false;
    // A redirect to another host or port ends the call as a request that
    // could not be sent: every hop stays on the site first addressed.
    bool same_site_only = false;
    // Pause and Stop of the worker that runs the call; null for none.
    const TransferControl* control = nullptr;
    // Where the call's connection comes from and goes back to; null: a
    // connection of its own, closed at the end.
    KeptConnections* connections = nullptr;
};

// The final response; `reason` is the numbered message when none arrived.
struct FinalResponse : Outcome {
    // libcurl's result code when no final response arrived; CURLE_OK otherwise.
    int curl_code = 0;
    std::string header_block;
    Bytes body;
    BodyEnd body_end = BodyEnd::complete;
};

FinalResponse follow_hops(const WebRequest& request, const HopOptions& options);

}  // namespace vx
