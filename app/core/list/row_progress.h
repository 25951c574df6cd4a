#pragma once

// How far a row's file has come, for the bar under its status and the
// window's title: a row whose download is under way, paused, or stopped with
// bytes kept shows its share of a known size.

#include <optional>

#include "app/core/list/track_state.h"

namespace vx {

// From 0 to 1; none for a row that shows no bar, or whose size is unknown.
std::optional<double> shown_fraction(const TrackState& state);

}  // namespace vx
