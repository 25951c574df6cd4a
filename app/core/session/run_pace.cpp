#include "app/core/session/run_pace.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// Beyond this an estimate says nothing.
constexpr std::chrono::hours kLongestTimeLeft{100};

}  // namespace

double RunPace::look(double share, bool paused, Clock::time_point now) {
    best_share_ = std::max(best_share_, std::clamp(share, 0.0, 1.0));
    paused_ = paused;
    if (paused) {
        // Time spent paused says nothing of the speed.
        samples_.clear();
        return best_share_;
    }
    samples_.emplace_back(now, best_share_);
    // Keep one look at or before the window's start, so the window is whole.
    while (samples_.size() > 1 && samples_[1].first <= now - kSpeedWindow) {
        samples_.pop_front();
    }
    return best_share_;
}

std::optional<std::chrono::seconds> RunPace::time_left(Clock::time_point now) const {
    if (paused_ || samples_.empty() || now - start_ < kTimeLeftFrom) {
        return std::nullopt;
    }
    const auto& [then, share_then] = samples_.front();
    const double seconds = std::chrono::duration<double>(now - then).count();
    const double gained = best_share_ - share_then;
    if (seconds <= 0 || gained <= 0) {
        return std::nullopt;
    }
    const double left = (1.0 - best_share_) / (gained / seconds);
    if (left >= std::chrono::duration<double>(kLongestTimeLeft).count()) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::lround(left));
}

}  // namespace vx
