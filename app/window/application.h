#pragma once

// The whole program: start-up in the program's folder (the executable's, or
// the music folder's "Vellumix" when installed), the main window, its
// created event and the event loop.

#include <functional>

#include "app/core/site/site_addresses.h"

namespace vx {

// Returns the process's exit code. The command line gives Qt nothing but the
// program's name. `once_running`, when set, runs on the window's thread as
// the event loop starts, the window shown (the demo drives itself with it).
int run_application(int argc, char** argv, const SiteAddresses& sites,
                    const std::function<void()>& once_running = {});

}  // namespace vx
