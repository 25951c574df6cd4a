#pragma once

// vellumix-demo's two runs: the program's window on the demo site, in the
// demo's own folders; and the site alone, with a `vellumix sync` command
// line for it, until SIGINT or SIGTERM.

#include <functional>

#include "demo/demo_places.h"
#include "demo/demo_site.h"

namespace vx {

// Points this process's XDG_DATA_HOME and XDG_CONFIG_HOME at the demo's own
// folders (its collection, locks and settings: what is chosen in the demo
// never changes the program's), makes the track folder the demo settings'
// download folder unless they name one, starts the site with `options`,
// says where it listens and runs the window. Returns the exit code.
int run_demo_window(int argc, char** argv, const DemoSiteOptions& options, const DemoPlaces& places,
                    const std::function<void()>& once_running);

// Serves the site with `options` until SIGINT or SIGTERM, after printing
// where it listens and a `vellumix sync` command line for it, naming
// `vellumix`. Returns the exit code.
int serve_demo_site(const DemoSiteOptions& options, const DemoPlaces& places,
                    std::string_view vellumix);

}  // namespace vx
