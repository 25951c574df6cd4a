#pragma once

// Transfers side by side inside one worker: the worker keeps its slot, its
// control and its place in Pause and Stop, and runs its steps on a few lanes
// that share that control.

#include <functional>

#include "http/transfer_control.h"

namespace vx {

// Runs `step(i)` once for every i from 0 to count - 1, taking them in order,
// on up to `lanes` threads (the calling thread is one of them; with one lane
// nothing else is started). A lane that meets Stop ends; once every lane has
// ended, a stopped worker ends too (WorkerStopped).
void run_in_lanes(int lanes, int count, const TransferControl& control,
                  const std::function<void(int)>& step);

}  // namespace vx
