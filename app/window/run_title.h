#pragma once

// The window's title. At rest it is the program's own; while a Download all
// runs it starts with the run's overall state, "[37% · 1.2 MB/s · 剩余 2:10] ",
// and while paused with "[已暂停 37%] " (code page 936).

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

#include "text/text.h"

namespace vx {

// Vellumix - 320kb音质下载软件永久免费 如失效联系作者！
inline constexpr std::string_view kWindowTitle =
    "Vellumix - 320kb\xD2\xF4\xD6\xCA\xCF\xC2\xD4\xD8\xC8\xED\xBC\xFE\xD3\xC0\xBE\xC3\xC3\xE2"
    "\xB7\xD1 \xC8\xE7\xCA\xA7\xD0\xA7\xC1\xAA\xCF\xB5\xD7\xF7\xD5\xDF\xA3\xA1";

// What a running Download all has come to, as the window sees it.
struct RunFacts {
    int due = 0;    // rows due when the run began
    int ended = 0;  // of those, rows it is done with
    // The rows under way, each by the share of its file that has arrived.
    double running_share = 0.0;
    // All transfers together; none while nothing flows.
    std::optional<double> bytes_per_second = std::nullopt;
    bool paused = false;
};

class RunTitle {
  public:
    using Clock = std::chrono::steady_clock;

    // The time left shows from this far into the run, and is taken from the
    // progress over the last kSpeedWindow.
    static constexpr std::chrono::seconds kTimeLeftFrom{5};
    static constexpr std::chrono::seconds kSpeedWindow{10};

    void begin(Clock::time_point now);
    void end();
    bool running() const { return started_.has_value(); }

    // The title's start for `facts` at `now`; the share never goes back.
    Text prefix(const RunFacts& facts, Clock::time_point now);

  private:
    std::optional<Clock::time_point> started_;
    double best_share_ = 0.0;
    // The share at each look within the last kSpeedWindow, oldest first.
    std::deque<std::pair<Clock::time_point, double>> samples_;
};

// "2:10", "1:02:10": minutes and seconds, hours when there are any.
Text time_left_text(std::chrono::seconds left);

// The whole title with `prefix` in front.
Text window_title(const Text& prefix);

}  // namespace vx
