/*
 * Runs three split-download cases, each on a demo site of its own, and prints one line of figures
 * per case, with aria2c on the same addresses where it has a counterpart. Each case writes the
 * network settings to `config` before any window is built. The window is then driven either in
 * this process through WindowDriver or in a child process through WindowProcess. The site counts
 * media bytes, connections and requests over its whole life, so a run's figures are differences
 * from readings taken just before it. The aria2c runs come after the window's, so the window's
 * counts are taken before aria2c adds to them.
 */
#include "bench/app/split_cases.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/app/aria2c_run.h"
#include "bench/app/far_site.h"
#include "bench/app/network_settings.h"
#include "bench/app/window_driver.h"
#include "bench/app/window_process.h"
#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;
using vx::testing::TempFolder;

// Twenty minutes, used as the limit for resolving and again for downloading.
constexpr std::chrono::seconds kRunLimit{1200};
// 24u << 20 is 24 MiB, or 25,165,824 bytes.
constexpr std::size_t kSegmentsSize = 24u << 20;

struct WindowRun {
    double seconds = 0;  // from the Download all click to the end
    bool ended = false;
    int done = 0;
    std::uint64_t media_bytes = 0;
};

// The window downloads the list's `rows` rows into `folder`.
WindowRun run_window(const DemoSite& site, const std::filesystem::path& folder, int rows) {
    WindowRun run;
    WindowDriver driver(site, folder);
    driver.search(kListKind);
    // When the rows do not resolve, the run is returned as built: ended false and zero seconds.
    // This makes the case's verdict fail.
    if (!driver.wait_until_resolved(rows, kRunLimit)) {
        std::printf("  (the window did not resolve its %d rows)\n", rows);
        return run;
    }
    // Counting starts here, after resolving, so media_bytes covers only the download.
    const std::uint64_t before = site.media_bytes_sent();
    const auto start = Clock::now();
    run.ended = driver.download_all(kRunLimit);
    run.seconds = seconds_since(start);
    run.media_bytes = site.media_bytes_sent() - before;
    run.done = driver.rows_done();
    return run;
}

struct Aria2cFigures {
    double seconds = 0;
    int as_served = 0;
    std::size_t connections = 0;
};

Aria2cFigures run_aria2c_on(const DemoSite& site, const Aria2cOptions& options) {
    const TempFolder folder;
    // The site's connection count only grows over the case, so the figure reported is the
    // difference around this aria2c run alone.
    const std::size_t connections_before = site.media_connections();
    const Aria2cRun run = run_aria2c(media_addresses(site), folder.path(), options);
    // A failing aria2c is reported, but its figures are still returned so the case line prints.
    if (run.exit_code != 0) {
        std::printf("  (aria2c exit %d: %s)\n", run.exit_code, run.log_head.c_str());
    }
    return {run.seconds, files_as_served(site, folder.path()),
            site.media_connections() - connections_before};
}

// Counts media requests that carry a range over the site's whole history. Callers choose what it
// covers by when they call it.
std::size_t range_requests(const DemoSite& site) {
    std::size_t count = 0;
    for (const RecordedRequest& seen : site.requests()) {
        count += seen.server == "media" && !seen.range.empty() ? 1 : 0;
    }
    return count;
}

}  // namespace

void segments_case(const std::filesystem::path& config) {
    constexpr int kFiles = 3;
    constexpr double kGoal = 1.1;
    const DemoSite site(far_site(kFiles, kSegmentsSize, false));
    // Written before the window is built, so the window starts with four connections per file.
    write_network_settings(config, NetworkSettings{.connections_per_file = 4});
    const TempFolder folder;
    const std::size_t connections_before = site.media_connections();
    const WindowRun ours = run_window(site, folder.path(), kFiles);
    const int ours_whole = files_as_served(site, folder.path());
    const std::size_t ours_connections = site.media_connections() - connections_before;
    const std::size_t ranged = range_requests(site);
    // The bytes sent as a multiple of the files' size. For example, with 3 × 24 MiB = 72 MiB of
    // files, 75.6 MiB sent gives 1.050.
    const double sent = static_cast<double>(ours.media_bytes) / (kFiles * kSegmentsSize);

    const Aria2cFigures theirs = run_aria2c_on(site, Aria2cOptions{1, {"-x4", "-s4", "-k1M"}});
    const double ratio = ours.seconds / theirs.seconds;
    const bool whole = ours.ended && ours_whole == kFiles;
    std::printf(
        "segments %d x 24 MiB, connections_per_file=4, one file at a time: ours %.2f s (%d/%d "
        "as served, %zu connections, %zu range requests, %.3f x the files sent), aria2c -j1 -x4 "
        "-s4 -k1M %.2f s (%d/%d as served, %zu connections), ratio %.2f, goal <= %.2f: %s%s\n",
        kFiles, ours.seconds, ours_whole, kFiles, ours_connections, ranged, sent, theirs.seconds,
        theirs.as_served, kFiles, theirs.connections, ratio, kGoal,
        verdict(whole && ratio <= kGoal), whole ? "" : " (files not whole)");
    std::fflush(stdout);
}

void killed_case(const std::filesystem::path& config, const std::filesystem::path& self) {
    constexpr double kGoal = 1.05;
    const double size = static_cast<double>(kSegmentsSize);
    const DemoSite site(far_site(1, kSegmentsSize, false));
    write_network_settings(config, NetworkSettings{.connections_per_file = 4});
    const TempFolder folder;
    WindowProcessEnd first;
    {
        WindowProcess process(self, site.addresses(), site.list_page_address(kListKind),
                              folder.path(), 1);
        if (!process.started()) {
            std::printf("killed: the window's process did not start\n");
            return;
        }
        const auto give_up = Clock::now() + std::chrono::seconds(120);
        // Polls every 5 ms until the site has sent half the file, 12 MiB, or two minutes pass. The
        // window is then killed mid-download.
        while (site.media_bytes_sent() < kSegmentsSize / 2 && Clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        process.kill();
        // wait reaps the child and returns the peak resident size sampled up to the kill.
        first = process.wait();
    }
    const std::uint64_t killed_at = site.media_bytes_sent();
    // Read before the second run, so it counts only the killed run's range requests.
    const std::size_t ranged_before = range_requests(site);
    // The second run uses the same folder, so it starts from whatever the killed run left there.
    const WindowRun second = run_window(site, folder.path(), 1);
    const std::uint64_t moved = site.media_bytes_sent();
    // moved counts every body byte the site sent over both runs, so the ratio shows how much the
    // restart fetched again. For example, killed at 12.5 MiB with the new run moving 12 MiB gives
    // 24.5 / 24 = 1.021, within the 1.05 goal.
    const double ratio = static_cast<double>(moved) / size;
    const bool whole = second.ended && files_as_served(site, folder.path()) == 1;
    std::printf(
        "killed split download, 24 MiB on 4 connections: killed after %.1f MiB (%zu range "
        "requests; peak resident size %.1f MB), the new run moved %.1f MiB in %.2f s; body bytes "
        "moved %.1f MiB = %.3f x the file's size, goal <= %.2f: %s%s\n",
        static_cast<double>(killed_at) / kMiB, ranged_before,
        static_cast<double>(first.peak_resident_kb) / 1024.0,
        static_cast<double>(second.media_bytes) / kMiB, second.seconds,
        static_cast<double>(moved) / kMiB, ratio, kGoal, verdict(whole && ratio <= kGoal),
        whole ? "" : " (file not whole)");
    std::fflush(stdout);
}

void mix_case(const std::filesystem::path& config, const std::filesystem::path& self) {
    constexpr std::size_t kSize = 150u << 20;
    constexpr double kMemoryGoalMb = 64;
    const DemoSite site(far_site(1, kSize, false));
    write_network_settings(config, NetworkSettings{.connections_per_file = 8});
    const TempFolder folder;
    WindowProcessEnd ours;
    {
        WindowProcess process(self, site.addresses(), site.list_page_address(kListKind),
                              folder.path(), 1);
        // The child searches and downloads on its own, and this process only waits for it. Its
        // exit code is 0 only when every row finished.
        ours = process.wait();
    }
    // From the first request for the file to the process's end.
    Clock::time_point first_media = Clock::now();
    // first_media starts at now, so the min picks the earliest media request. With no media
    // request, the time stays near zero.
    for (const RecordedRequest& seen : site.requests()) {
        if (seen.server == "media") {
            first_media = std::min(first_media, seen.at);
        }
    }
    const double ours_seconds = seconds_since(first_media);
    const bool whole = ours.exit_code == 0 && files_as_served(site, folder.path()) == 1;
    // The peak is read in kB, so dividing by 1024 gives the figure compared with the 64 goal.
    const double peak_mb = static_cast<double>(ours.peak_resident_kb) / 1024.0;
    const Aria2cFigures theirs = run_aria2c_on(site, Aria2cOptions{1, {"-x8", "-s8"}});
    std::printf(
        "mix 150 MiB, connections_per_file=8: ours %.2f s (%s), peak resident size %.1f MB "
        "(goal < %.0f MB: %s); aria2c -x8 -s8 %.2f s (%d/1 as served, %zu connections); ratio "
        "%.2f\n",
        ours_seconds, whole ? "as served" : "NOT whole", peak_mb, kMemoryGoalMb,
        verdict(peak_mb < kMemoryGoalMb), theirs.seconds, theirs.as_served, theirs.connections,
        ours_seconds / theirs.seconds);
    std::fflush(stdout);
}

}  // namespace vx::bench
