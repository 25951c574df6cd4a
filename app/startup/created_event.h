#pragma once

// What the main window runs once it is built, on the window's thread and
// before the event loop: the skin, then the version check.

#include <functional>
#include <optional>

#include "app/core/places/program_folders.h"
#include "app/core/site/site_addresses.h"
#include "app/startup/startup_seam.h"
#include "http/proxy_choice.h"

namespace vx {

// Runs the created event with the folders that start-up worked out. Returns the exit code when the
// program must end now, nullopt when start-up goes on.
std::optional<int> run_created_event(const ProgramFolders& folders, const SiteAddresses& sites,
                                     const StartupSeam& seam,
                                     const std::function<void()>& process_events,
                                     const ProxyChoice& proxy = {});

}  // namespace vx
