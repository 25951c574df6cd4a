#pragma once

// The window's title. At rest it is the program's own; while a Download all
// runs it starts with the run's overall state, "[37% · 1.2 MB/s · 剩余 2:10] ",
// and while paused with "[已暂停 37%] " (code page 936).

#include <chrono>
#include <string_view>

#include "app/core/session/run_figures.h"
#include "text/text.h"

namespace vx {

// Vellumix - 320kb音质下载软件永久免费 如失效联系作者！
inline constexpr std::string_view kWindowTitle =
    "Vellumix - 320kb\xD2\xF4\xD6\xCA\xCF\xC2\xD4\xD8\xC8\xED\xBC\xFE\xD3\xC0\xBE\xC3\xC3\xE2"
    "\xB7\xD1 \xC8\xE7\xCA\xA7\xD0\xA7\xC1\xAA\xCF\xB5\xD7\xF7\xD5\xDF\xA3\xA1";

// The title's start for a running run's figures.
Text run_title_prefix(const RunFigures& figures);

// "2:10", "1:02:10": minutes and seconds, hours when there are any.
Text time_left_text(std::chrono::seconds left);

// The whole title with `prefix` in front.
Text window_title(const Text& prefix);

}  // namespace vx
