#pragma once

// vellumix-demo --auto=<picture.png>: the demo runs by itself, for a machine
// with no one at the screen. Once the window shows it presses Search, waits
// for every track's MP3 address, presses Download all, waits until every row
// is done, saves a picture of the window and closes it; then says where the
// tracks and the picture are. Ends with 1 when the flow does not finish in
// two minutes.

namespace vx::demo {

// Arms the automatic run when the command line holds --auto=<picture>; it
// starts with the QApplication. Does nothing otherwise.
void arm_auto_run_if_asked(int argc, char** argv);

}  // namespace vx::demo
