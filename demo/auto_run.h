#pragma once

// vellumix-demo --auto=<picture.png>: the demo runs by itself, for a machine
// with no one at the screen. Once the window shows it presses Search, waits
// for every track's MP3 address, presses Download all, waits until every row
// is done, saves a picture of the window and closes it; then says where the
// tracks and the picture are. Ends with 1 when the flow does not finish in
// two minutes.

#include <functional>
#include <string>

namespace vx::demo {

// What run_application runs once the window shows, to drive it as above and
// save the picture to `picture`.
std::function<void()> auto_run(std::string picture);

}  // namespace vx::demo
