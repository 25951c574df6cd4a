#pragma once

// `vellumix sync` and `vellumix list`: the window's Search, the resolve run
// and (for sync) Download all, run by the same workers on a track list of
// their own, with no window. The settings file gives what the options leave.

#include "app/cli/command_line.h"
#include "app/cli/run_output.h"
#include "app/core/site/site_addresses.h"
#include "app/settings/settings.h"

namespace vx {

// The exit statuses of a run without a window.
enum ExitStatus : int {
    kExitOk = 0,              // every due track saved or unchanged
    kExitSomeFailed = 1,      // some failed
    kExitUsage = 2,           // the command line, or a folder that cannot be used
    kExitNoList = 3,          // the list page could not be read or held no tracks
    kExitFolderInUse = 4,     // a window or another sync holds the folder
    kExitInterrupted = 130,   // SIGINT
    kExitOutputClosed = 141,  // standard output's reader went away, as SIGPIPE would end it
    kExitTerminated = 143,    // SIGTERM
};

// `download`: sync; otherwise list. `settings` as read when the run started
// (its options go before them); `mode` as the caller found standard output.
int run_tracks(const RunOptions& options, const Settings& settings, const SiteAddresses& sites,
               bool download, OutputMode mode);

}  // namespace vx
