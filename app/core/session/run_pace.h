#pragma once

// How fast a running Download all goes: its share, which never goes back,
// and the time left at the pace of the last few seconds.

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

namespace vx {

class RunPace {
  public:
    using Clock = std::chrono::steady_clock;

    // The time left shows from this far into the run, and is taken from the
    // progress over the last kSpeedWindow.
    static constexpr std::chrono::seconds kTimeLeftFrom{5};
    static constexpr std::chrono::seconds kSpeedWindow{10};

    explicit RunPace(Clock::time_point start) : start_(start) {}

    // Takes the run's share at `now` (ended rows plus the running rows'
    // shares, over the rows due); returns the share shown.
    double look(double share, bool paused, Clock::time_point now);
    // At the last look's pace; none before kTimeLeftFrom, while paused, or
    // when nothing was gained over the window.
    std::optional<std::chrono::seconds> time_left(Clock::time_point now) const;

  private:
    Clock::time_point start_;
    double best_share_ = 0.0;
    bool paused_ = false;
    // The share at each look within the last kSpeedWindow, oldest first.
    std::deque<std::pair<Clock::time_point, double>> samples_;
};

}  // namespace vx
