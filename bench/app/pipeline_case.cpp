/*
 * Times the program's sync of a far demo site, whose track pages answer late, against a two-step
 * script at the same parallelism, and prints one line of figures. Both sides run as shell commands
 * through std::system. Ours is this executable started again with kSyncProcessFlag. Theirs is the
 * program's list command writing addresses to a file that aria2c then reads. The site is built
 * once and shared, and each side gets empty temporary folders of its own.
 */
#include "bench/app/pipeline_case.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/app/far_site.h"
#include "bench/app/sync_case.h"
#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

constexpr int kTracks = 24;
// 1536 * 1024 bytes is 1.5 MiB, so the 24 tracks come to 36 MiB.
constexpr std::size_t kTrackSize = 1536 * 1024;
constexpr int kJobs = 3;
constexpr std::chrono::milliseconds kPipelineRoundTrip{50};
constexpr std::chrono::milliseconds kPageDelay{1500};

// Paths come from mkdtemp and addresses from the demo site; neither holds a quote.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

struct Run {
    double seconds = 0;
    int exit_code = -1;
};

// std::system gives -1 when no shell could start, and a status that fails WIFEXITED when the child
// died of a signal. Both give exit_code -1, while seconds still covers the whole wait.
Run timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    return Run{seconds_since(start), status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The program's command line against `site`, with a home of its own.
std::string program(const std::filesystem::path& self, const DemoSite& site,
                    const std::filesystem::path& home, const std::string& arguments) {
    const SiteAddresses sites = site.addresses();
    // env -i empties the environment and HOME points at a fresh folder, so the program starts
    // without the benchmark's own variables or settings.
    return "env -i PATH=/usr/bin:/bin HOME=" + quoted(home.string()) + " " + quoted(self.string()) +
           " " + kSyncProcessFlag + " " + quoted(sites.catalogue_base.str()) + " " +
           quoted(sites.media_base.str()) + " " + quoted(sites.author_base.str()) + " " +
           arguments + " " + quoted(site.list_page_address(kListKind).str());
}

}  // namespace

void pipeline_case(const std::filesystem::path& self) {
    // The far site's options come first and are then overridden, so in this case the track pages
    // answer 1.5 s late over 50 ms round trips.
    DemoSiteOptions options = far_site(kTracks, kTrackSize, false);
    options.round_trip = kPipelineRoundTrip;
    options.track_page_delay = kPageDelay;
    const DemoSite site(options);
    const std::string jobs = std::to_string(kJobs);

    const vx::testing::TempFolder ours_folder;
    const vx::testing::TempFolder ours_home;
    const Run ours = timed(program(self, site, ours_home.path(),
                                   "sync --quiet --parallel " + jobs + " --resolves " + jobs +
                                       " --folder " + quoted(ours_folder.path().string())) +
                           " >/dev/null 2>&1");
    const int ours_whole = files_as_served(site, ours_folder.path());

    const vx::testing::TempFolder theirs_folder;
    const vx::testing::TempFolder work;
    const vx::testing::TempFolder theirs_home;
    const std::filesystem::path addresses = work.path() / "media.txt";
    // cut -f3 keeps the third tab-separated field of each listed row, and aria2c reads that file
    // as its list of addresses. stderr is dropped so only rows reach the file.
    const Run listing = timed(program(self, site, theirs_home.path(), "list --resolves " + jobs) +
                              " 2>/dev/null | cut -f3 > " + quoted(addresses.string()));
    const Run fetching =
        timed("aria2c --no-conf=true -i " + quoted(addresses.string()) + " -d " +
              quoted(theirs_folder.path().string()) +
              " --allow-overwrite=true --auto-file-renaming=false -x1 -s1"
              " --file-allocation=none --console-log-level=warn --summary-interval=0 -j" +
              jobs + " >/dev/null 2>&1");
    const int theirs_whole = whole_files(theirs_folder.path(), kTrackSize);

    const double script = listing.seconds + fetching.seconds;
    // A pipelined run cannot beat the longer step alone. For example, listing for 4 s and fetching
    // for 6 s give a 10 s script. Ours at 7.5 s then has a ratio of 0.75, which passes, but 7.5 /
    // 6 = 1.25 against the longer step, which misses the 1.10 goal.
    const double longer_step = std::max(listing.seconds, fetching.seconds);
    const double ratio = ours.seconds / script;
    const double to_longer = ours.seconds / longer_step;
    const bool whole = ours.exit_code == 0 && ours_whole == kTracks;
    std::printf(
        "pipeline %d x 1.5 MiB, track pages %lld ms late, %lld ms round trips, %d + %d at "
        "once: vellumix sync %.2f s (exit %d, %d/%d whole); vellumix list %.2f s + aria2c "
        "-j%d %.2f s = %.2f s (%d/%d whole); ratio %.2f, goal <= 0.80: %s; to the longer "
        "step alone %.2f, goal <= 1.10: %s%s\n",
        kTracks, static_cast<long long>(kPageDelay.count()),
        static_cast<long long>(kPipelineRoundTrip.count()), kJobs, kJobs, ours.seconds,
        ours.exit_code, ours_whole, kTracks, listing.seconds, kJobs, fetching.seconds, script,
        theirs_whole, kTracks, ratio, verdict(whole && ratio <= 0.8), to_longer,
        verdict(whole && to_longer <= 1.1), whole ? "" : " (files not whole)");
    std::fflush(stdout);
}

}  // namespace vx::bench
