#pragma once

// The program's front door without a window: sync, list, import, --help and
// --version. No display, no skin, no library written and no version check.

#include "app/core/site/site_addresses.h"

namespace vx {

// True when the arguments ask for anything but the window (which no
// arguments, as from the menu entry, open).
bool wants_command_line(int argc);

// Returns the process's exit status.
int run_command_line(int argc, char** argv, const SiteAddresses& sites);

}  // namespace vx
