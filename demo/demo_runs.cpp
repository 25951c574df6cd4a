#include "demo/demo_runs.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/settings/settings_file.h"
#include "app/window/application.h"
#include "demo/demo_start.h"

namespace vx {
namespace {

// Says where the site listens; false, with why, when it does not.
bool announced(const DemoSite& site, const DemoSiteOptions& options, const DemoPlaces& places) {
    if (!site.serving()) {
        std::fputs("vellumix-demo: the demo site could not start on 127.0.0.1\n", stderr);
        return false;
    }
    std::fputs(demo_start_words(site.addresses(), options.ports, site.ports(), places).c_str(),
               stdout);
    return true;
}

}  // namespace

int run_demo_window(int argc, char** argv, const DemoSiteOptions& options, const DemoPlaces& places,
                    const std::function<void()>& once_running) {
    // Before any thread starts: nothing reads the environment meanwhile.
    setenv("XDG_DATA_HOME", places.root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", places.config_home.c_str(), 1);
    std::error_code error;
    std::filesystem::create_directories(places.tracks, error);
    if (error) {
        std::fprintf(stderr, "vellumix-demo: %s cannot be made: %s\n", places.tracks.c_str(),
                     error.message().c_str());
        return 1;
    }
    // Its own folder for the tracks, unless its settings chose one already.
    if (!read_settings().download_folder) {
        write_download_folder(places.tracks);
    }
    const DemoSite site(options);
    if (!announced(site, options, places)) {
        return 1;
    }
    std::fputs(
        "vellumix-demo: `vellumix-demo --serve` runs the site alone and prints a "
        "`vellumix sync` command line for it\n",
        stdout);
    std::fflush(stdout);
    return run_application(argc, argv, site.addresses(), once_running);
}

int serve_demo_site(const DemoSiteOptions& options, const DemoPlaces& places,
                    std::string_view vellumix) {
    // Blocked before the servers' threads start, so that they inherit the
    // mask and the signal waits here.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const DemoSite site(options);
    if (!announced(site, options, places)) {
        return 1;
    }
    std::printf("Try the command line on it (Ctrl+C here ends the site):\n%s\n",
                demo_sync_command(site.addresses(), places, vellumix).c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}

}  // namespace vx
