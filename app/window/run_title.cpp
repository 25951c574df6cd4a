#include "app/window/run_title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/core/words/transfer_text.h"

namespace vx {
namespace {

constexpr std::string_view kSeparator = " \xA1\xA4 ";              // " · "
constexpr std::string_view kTimeLeft = "\xCA\xA3\xD3\xE0 ";        // "剩余 "
constexpr std::string_view kPaused = "\xD2\xD1\xD4\xDD\xCD\xA3 ";  // "已暂停 "
// Beyond this an estimate says nothing.
constexpr std::chrono::hours kLongestTimeLeft{100};

Text percent_text(double share) {
    // Rounded down, so that 100% means every row is done.
    const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100.0));
    return Text(std::to_string(percent) + "%");
}

}  // namespace

Text time_left_text(std::chrono::seconds left) {
    const long long total = std::max<long long>(0, left.count());
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    char buffer[32];
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", hours, minutes, seconds);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", minutes, seconds);
    }
    return Text(buffer);
}

Text window_title(const Text& prefix) {
    Text title = prefix;
    title += kWindowTitle;
    return title;
}

void RunTitle::begin(Clock::time_point now) {
    started_ = now;
    best_share_ = 0.0;
    samples_.clear();
}

void RunTitle::end() {
    started_.reset();
    samples_.clear();
}

Text RunTitle::prefix(const RunFacts& facts, Clock::time_point now) {
    if (!started_) {
        return {};
    }
    if (facts.due > 0) {
        const double share = (facts.ended + facts.running_share) / facts.due;
        best_share_ = std::max(best_share_, std::min(share, 1.0));
    }
    Text text("[");
    if (facts.paused) {
        // Time spent paused says nothing of the speed.
        samples_.clear();
        text += kPaused;
        text += percent_text(best_share_);
        text += "] ";
        return text;
    }
    samples_.emplace_back(now, best_share_);
    // Keep one look at or before the window's start, so the window is whole.
    while (samples_.size() > 1 && samples_[1].first <= now - kSpeedWindow) {
        samples_.pop_front();
    }
    text += percent_text(best_share_);
    if (facts.bytes_per_second && *facts.bytes_per_second > 0) {
        text += kSeparator;
        text += speed_text(*facts.bytes_per_second);
    }
    const auto& [then, share_then] = samples_.front();
    const double seconds = std::chrono::duration<double>(now - then).count();
    const double gained = best_share_ - share_then;
    if (now - *started_ >= kTimeLeftFrom && seconds > 0 && gained > 0) {
        const double left = (1.0 - best_share_) / (gained / seconds);
        if (left < std::chrono::duration<double>(kLongestTimeLeft).count()) {
            text += kSeparator;
            text += kTimeLeft;
            text += time_left_text(std::chrono::seconds(std::lround(left)));
        }
    }
    text += "] ";
    return text;
}

}  // namespace vx
