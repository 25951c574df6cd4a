#pragma once

// The window's title. At rest it is the program's own; while a Download all
// runs it starts with the run's overall state, "[37% · 1.2 MB/s · 剩余 2:10] ",
// and while paused with "[已暂停 37%] " (code page 936).

#include <chrono>
#include <string_view>

#include "app/core/session/run_figures.h"
#include "text/text.h"

namespace vx {

// The program's own title, in the words' language (code page 936).
Text program_title();

// The title's start for a running run's figures.
Text run_title_prefix(const RunFigures& figures);

// "2:10", "1:02:10": minutes and seconds, hours when there are any.
Text time_left_text(std::chrono::seconds left);

// The whole title with `prefix` in front.
Text window_title(const Text& prefix);

}  // namespace vx
