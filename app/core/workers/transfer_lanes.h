#pragma once

// Transfers side by side inside one worker: the worker keeps its slot, its
// control and its place in Pause and Stop, and runs its steps on a few lanes
// that share that control. How many lanes run may change while it runs.

#include <chrono>
#include <functional>
#include <optional>

#include "http/transfer_control.h"

namespace vx {

// How often a run looks whether more lanes are wanted.
inline constexpr std::chrono::milliseconds kLaneCountLook{100};

// Runs `step(i)` once for every i from 0 to count - 1, taking them in order,
// on lanes of their own while the calling thread watches them. `lanes` says
// how many lanes are wanted (1 to 8; others are brought into that range) and
// is asked again between rows and every kLaneCountLook: when it asks for
// more, lanes are added at once; for fewer, lanes end after their current
// step. A step returns false when it met Stop, and its lane ends; once every
// lane has ended, the run waits while paused and returns false if it was
// stopped: the worker then ends too.
using LaneStep = std::function<bool(int)>;
[[nodiscard]] bool run_in_lanes(const std::function<int()>& lanes, int count,
                                const TransferControl& control, const LaneStep& step);

// The same for rows that `next` hands out one at a time, in the order they
// become ready; it may wait for one, and says none once no more will come
// (or Stop came). Called from every lane.
using NextRow = std::function<std::optional<int>()>;
[[nodiscard]] bool run_in_lanes(const std::function<int()>& lanes, const NextRow& next,
                                const TransferControl& control, const LaneStep& step);

}  // namespace vx
