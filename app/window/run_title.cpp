/*
 * Builds the main window's title: the program's own translated title, optionally preceded by a
 * bracketed prefix with a run's figures. run_title_prefix puts together the percent, the speed,
 * the time left or a paused mark. The pieces are joined by a separator converted to code page 936,
 * so the whole title stays in one encoding. window_title appends program_title to whatever prefix
 * it is given.
 */
#include "app/window/run_title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/words/transfer_text.h"
#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

// Between the figures; the title is kept in code page 936.
Text separator() {
    return Text(utf8_to_cp936(" · "));
}

Text percent_text(double share) {
    // Rounded down, so that 100% means every row is done.
    const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100.0));
    return Text(std::to_string(percent) + "%");
}

}  // namespace

Text time_left_text(std::chrono::seconds left) {
    // A negative duration counts as zero, so no minus sign can appear.
    const long long total = std::max<long long>(0, left.count());
    const long long hours = total / 3600;
    // For example, 3730 s gives 1 hour, 3730 / 60 = 62, and 62 % 60 = 2 minutes, with 10 seconds,
    // which prints "1:02:10".
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    char buffer[32];
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", hours, minutes, seconds);
    } else {
        // Under an hour the hours field is dropped: 130 s prints "2:10".
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", minutes, seconds);
    }
    return Text(buffer);
}

Text program_title() {
    return translated_text("RunTitle", "Vellumix - 320kb音质下载软件永久免费 如失效联系作者！");
}

Text window_title(const Text& prefix) {
    Text title = prefix;
    title += program_title();
    return title;
}

Text run_title_prefix(const RunFigures& figures) {
    Text text("[");
    // A paused run shows only the mark and the percent; speed and time left are left out.
    if (figures.paused) {
        text += translated_text("RunTitle", "已暂停 ");
        text += percent_text(figures.share);
        text += "] ";
        return text;
    }
    text += percent_text(figures.share);
    // The speed appears only when it is known and above zero, so a stalled transfer shows no "0".
    if (figures.bytes_per_second && *figures.bytes_per_second > 0) {
        text += separator();
        text += speed_text(*figures.bytes_per_second);
    }
    if (figures.time_left) {
        text += separator();
        text += translated_text("RunTitle", "剩余 ");
        text += time_left_text(*figures.time_left);
    }
    // The trailing space separates the bracket from the program title that window_title appends.
    text += "] ";
    return text;
}

}  // namespace vx
