// The demo site as a process of its own, for the package check: it prints
// where its three sites listen and how many tracks the list index holds, then
// serves until SIGTERM or SIGINT.

#include <signal.h>

#include <cstdio>

#include "demo/demo_site.h"

int main() {
    // Blocked before the servers' threads start, so that they inherit the mask
    // and the signal waits here.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const vx::DemoSite site;
    if (!site.serving()) {
        std::fputs("demo_site_server: the demo site could not start on 127.0.0.1\n", stderr);
        return 1;
    }
    const vx::SiteAddresses addresses = site.addresses();
    std::printf("catalogue %s\nmedia %s\nauthor %s\ntracks %zu\n", addresses.catalogue_base.c_str(),
                addresses.media_base.c_str(), addresses.author_base.c_str(), site.tracks(5).size());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
