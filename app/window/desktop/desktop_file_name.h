#pragma once

namespace vx {

// The desktop entry's name without ".desktop": the task bar and the launcher
// signal pair the window with the menu entry by it.
inline constexpr char kDesktopFileName[] = "vellumix";

}  // namespace vx
