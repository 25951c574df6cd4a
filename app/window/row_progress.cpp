#include "app/window/row_progress.h"

#include <algorithm>

namespace vx {

std::optional<double> shown_fraction(const TrackState& state) {
    const auto* downloading = std::get_if<TrackDownloading>(&state);
    if (downloading == nullptr || !downloading->total || *downloading->total == 0) {
        return std::nullopt;
    }
    const double share =
        static_cast<double>(downloading->received) / static_cast<double>(*downloading->total);
    return std::clamp(share, 0.0, 1.0);
}

}  // namespace vx
