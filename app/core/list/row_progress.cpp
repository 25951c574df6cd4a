#include "app/core/list/row_progress.h"

#include <algorithm>

namespace vx {
namespace {

std::optional<double> share_of(std::uint64_t received, const std::optional<std::uint64_t>& total) {
    if (!total || *total == 0) {
        return std::nullopt;
    }
    return std::clamp(static_cast<double>(received) / static_cast<double>(*total), 0.0, 1.0);
}

}  // namespace

std::optional<double> shown_fraction(const TrackState& state) {
    if (const auto* downloading = std::get_if<TrackDownloading>(&state)) {
        return share_of(downloading->received, downloading->total);
    }
    // A stopped row keeps what it holds: the bar shows where the next run goes on.
    if (const auto* stopped = std::get_if<TrackStopped>(&state)) {
        return share_of(stopped->received, stopped->total);
    }
    return std::nullopt;
}

}  // namespace vx
