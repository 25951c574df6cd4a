#pragma once

// A response body handed to the server library piece by piece: at a pace, as
// a far network would deliver it, and cut short when a fault asks for it.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>

#include "text/text.h"

namespace vx {

struct BodyPlan {
    std::size_t first = 0;       // where the answer starts within the file
    std::size_t length = 0;      // the answer's announced length
    std::size_t send_limit = 0;  // bytes sent before the connection is closed
    std::size_t pace = 0;        // bytes per second; 0 sends as fast as taken
};

// Appends bytes [offset, offset + count) of the file to `out`.
using BodySource = std::function<void(std::size_t offset, std::size_t count, Bytes& out)>;

// What the body needs from the site: a wait that ends early, answering
// false, when the site shuts down, and a tally of the bytes handed over.
// The tally is told of a slice once the socket has taken all of it.
struct BodyHooks {
    std::function<bool(std::chrono::steady_clock::time_point)> wait_until;
    std::function<void(std::size_t)> count_sent;
};

// Slices of about 10 ms of a paced body, so that the pace is smooth.
std::size_t pace_slice(std::size_t pace);

httplib::ContentProvider paced_body(const BodyPlan& plan, BodySource source, BodyHooks hooks);

}  // namespace vx
