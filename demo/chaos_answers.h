#pragma once

// How the media server carries out a broken answer's fate.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>

#include "demo/chaos_faults.h"

namespace vx {

// Writes a 503 with its Retry-After into `response`.
void answer_busy(const ChaosAnswer& answer, httplib::Response& response);

// `body`, which stops after `send_limit` bytes, followed for a silent answer by
// the silence; `wait_until` ends early, answering false, when the site shuts
// down. The connection closes after the silence, the body unfinished.
httplib::ContentProvider with_chaos(
    ChaosBreak kind, std::size_t send_limit, std::chrono::seconds silence,
    httplib::ContentProvider body,
    std::function<bool(std::chrono::steady_clock::time_point)> wait_until);

}  // namespace vx
