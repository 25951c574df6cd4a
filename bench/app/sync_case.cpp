/*
 * Times the program's sync of a far demo site, from start to exit, against a bash script that
 * reaches the same tracks with curl, grep, sed and aria2c. Both sides use three jobs, and one line
 * of figures is printed. The program side is this executable started again with kSyncProcessFlag.
 * run_sync_process is that child's entry: it strips the flag and the three site addresses and
 * hands the rest to the program's command line. Both sides run through std::system in temporary
 * folders of their own, so each time includes starting a shell.
 */
#include "bench/app/sync_case.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/cli_main.h"
#include "bench/app/far_site.h"
#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

constexpr int kTracks = 12;
// Twelve tracks of 2 MiB each, 24 MiB in all.
constexpr std::size_t kTrackSize = 2 * 1024 * 1024;
constexpr int kJobs = 3;

// Paths come from mkdtemp and addresses from the demo site; neither holds a quote.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

int exit_code_of(int status) {
    // Returns -1 when no shell could start or the child ended by a signal, so such a run never
    // counts as exit 0.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Run {
    double seconds = 0;
    int exit_code = -1;
};

Run timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    Run run;
    run.exit_code = exit_code_of(std::system(command.c_str()));
    run.seconds = seconds_since(start);
    return run;
}

Run sync_with_program(const std::filesystem::path& self, const DemoSite& site,
                      const std::filesystem::path& into, const std::filesystem::path& home) {
    const SiteAddresses sites = site.addresses();
    // Output is dropped so that only the case line is printed; the run is judged by its exit code
    // and the folder's contents.
    const std::string command =
        "env -i PATH=/usr/bin:/bin HOME=" + quoted(home.string()) + " " + quoted(self.string()) +
        " " + kSyncProcessFlag + " " + quoted(sites.catalogue_base.str()) + " " +
        quoted(sites.media_base.str()) + " " + quoted(sites.author_base.str()) +
        " sync --quiet --parallel " + std::to_string(kJobs) + " --resolves " +
        std::to_string(kJobs) + " --folder " + quoted(into.string()) + " " +
        quoted(site.list_page_address(kListKind).str()) + " >/dev/null 2>&1";
    return timed(command);
}

// The list page's links, each track page's script line with the track's
// address (its identifier already ends in ".mp3"), then aria2c.
Run sync_with_script(const DemoSite& site, const std::filesystem::path& into,
                     const std::filesystem::path& work) {
    const SiteAddresses sites = site.addresses();
    const std::filesystem::path script = work / "sync.sh";
    // set -e ends the script at the first failing command (for a pipeline, its last command). The
    // first pipeline keeps each /play/N.htm link once, in order of first sight, and puts the
    // catalogue base before it. xargs then fetches up to kJobs track pages at once, and sed turns
    // each "musicUrl + '...'" fragment into a media address by putting the media base before the
    // quoted part.
    std::ofstream(script)
        << "set -e\n"
        << "cd " << quoted(work.string()) << "\n"
        << "curl -s " << quoted(site.list_page_address(kListKind).str())
        << " | grep -oE '/play/[0-9]+\\.htm' | awk '!seen[$0]++' | sed 's#^#"
        << sites.catalogue_base.str() << "#' > pages.txt\n"
        << "xargs -P " << kJobs
        << " -I{} sh -c \"curl -s '{}' | grep -oE \\\"musicUrl \\\\+ '[^']*'\\\"\""
        << " < pages.txt | sed -E \"s#musicUrl \\+ '(.*)'#" << sites.media_base.str()
        << "\\1#\" > media.txt\n"
        << "aria2c --no-conf=true -i media.txt -d " << quoted(into.string())
        << " --allow-overwrite=true --auto-file-renaming=false -x1 -s1 --file-allocation=none"
        << " --console-log-level=warn --summary-interval=0 -j" << kJobs << " >aria2c.log 2>&1\n";
    return timed("bash " + quoted(script.string()) + " >/dev/null 2>&1");
}

}  // namespace

void sync_case(const std::filesystem::path& self) {
    const DemoSite site(far_site(kTracks, kTrackSize, false));
    const vx::testing::TempFolder ours_folder;
    const vx::testing::TempFolder home;
    const Run ours = sync_with_program(self, site, ours_folder.path(), home.path());
    const int ours_whole = files_as_served(site, ours_folder.path());

    const vx::testing::TempFolder theirs_folder;
    const vx::testing::TempFolder work;
    const Run theirs = sync_with_script(site, theirs_folder.path(), work.path());
    const int theirs_whole = whole_files(theirs_folder.path(), kTrackSize);

    const double ratio = ours.seconds / theirs.seconds;
    const bool whole = ours.exit_code == 0 && ours_whole == kTracks;
    std::printf(
        "sync %d x 2 MiB, list to last byte, %d at once: vellumix sync %.2f s (exit %d, %d/%d "
        "whole), curl + aria2c -j%d %.2f s (exit %d, %d/%d whole), ratio %.2f, goal <= 1.00: "
        "%s%s\n",
        kTracks, kJobs, ours.seconds, ours.exit_code, ours_whole, kTracks, kJobs, theirs.seconds,
        theirs.exit_code, theirs_whole, kTracks, ratio, verdict(whole && ratio <= 1.0),
        whole ? "" : " (files not whole)");
    std::fflush(stdout);
}

int run_sync_process(int argc, char** argv) {
    // With fewer than five arguments the flag or a site address is missing, and 64 is returned
    // without running anything.
    if (argc < 5) {
        return 64;
    }
    SiteAddresses sites;
    sites.catalogue_base = argv[2];
    sites.media_base = argv[3];
    sites.author_base = argv[4];
    // The new list keeps argv[0] and drops the flag and the three addresses. For example, [self,
    // --sync-process, c, m, a, sync, --quiet] becomes [self, sync, --quiet, nullptr], with argc 3
    // because the trailing nullptr is not counted.
    std::vector<char*> program{argv[0]};
    program.insert(program.end(), argv + 5, argv + argc);
    program.push_back(nullptr);
    return run_command_line(static_cast<int>(program.size()) - 1, program.data(), sites);
}

}  // namespace vx::bench
