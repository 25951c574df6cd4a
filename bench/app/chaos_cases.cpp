/*
 * Runs the two fault cases against DemoSites built by chaos_site. The program's window is driven
 * in-process by WindowDriver, aria2c runs on a fresh site with the same seed, and the kill case
 * starts the window as its own process several times, killing each start at a seeded moment before
 * one last start runs to the end. Each run is judged by byte-exact files, the media bytes the
 * server sent against the files' total size, and the hidden files left behind; chaos_case also
 * judges time against aria2c. The faults a run met are rebuilt by replaying the chaos plan over
 * the count of media answers, and each case prints one line with its verdict.
 */
#include "bench/app/chaos_cases.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

constexpr int kFiles = 14;
// 6 MiB per file.
constexpr std::size_t kSize = 6u << 20;
constexpr std::size_t kChaosPace = 1u << 20;
constexpr int kBrokenPercent = 30;
constexpr std::uint64_t kChaosSeed = 20;
constexpr std::uint64_t kKillSeed = 2026;
constexpr int kKills = 3;
// The program must take no longer than aria2c, so the time ratio must be at most 1.0.
constexpr double kTimeGoal = 1.0;
// With 14 files of 6 MiB, or 84 MiB in all, the server may send at most about 96.6 MiB.
constexpr double kBytesGoal = 1.15;
// The same limit applies separately to resolving the rows and to the downloads.
constexpr std::chrono::seconds kRunLimit{1200};
constexpr NetworkSettings kSettings{.parallel_downloads = 3, .connections_per_file = 4};

DemoSiteOptions chaos_site() {
    // Every run calls this, so each fresh site gets the same fault plan and starts with an empty
    // request record.
    DemoSiteOptions options = far_site(kFiles, kSize, false);
    options.media_pace = kChaosPace;
    options.chaos = ChaosOptions{.broken_percent = kBrokenPercent, .seed = kChaosSeed};
    return options;
}

double files_bytes() {
    // 14 × 6,291,456 = 88,080,384 bytes, the divisor of every "sent" figure.
    return static_cast<double>(kFiles) * static_cast<double>(kSize);
}

// Part files, control files and whatever else a download leaves hidden.
int hidden_files(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    // The error_code overload yields no entries for a missing folder, so the count is 0 instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.path().filename().string().starts_with(".") ? 1 : 0;
    }
    return count;
}

// Media answers that drew a fate from the plan: a conditional request for a
// finished file gets its 304 before any fate is drawn.
std::size_t media_answers(const DemoSite& site) {
    std::size_t count = 0;
    for (const RecordedRequest& seen : site.requests()) {
        count += seen.server == "media" && seen.condition.empty() ? 1 : 0;
    }
    return count;
}

// The plan is a pure function of the seed and the answer's number, so the
// answers a site gave show which faults its client met.
std::string faults_met(std::size_t answers) {
    const ChaosOptions options = chaos_site().chaos;
    // One counter per ChaosBreak value; the text reports only the cut, busy and silent counts.
    std::array<int, 4> met{};
    for (std::size_t index = 0; index < answers; ++index) {
        ++met[static_cast<std::size_t>(chaos_answer(options, index, kSize).kind)];
    }
    char text[96];
    // snprintf truncates at 95 characters.
    std::snprintf(text, sizeof text, "%zu media answers: %d cut, %d 503, %d silent", answers,
                  met[static_cast<std::size_t>(ChaosBreak::cut)],
                  met[static_cast<std::size_t>(ChaosBreak::busy)],
                  met[static_cast<std::size_t>(ChaosBreak::silent)]);
    return text;
}

struct ChaosRun {
    double seconds = 0;
    int as_served = 0;
    double sent = 0;  // the server's body bytes against the files' size
    std::size_t answers = 0;
    int hidden = 0;
};

ChaosRun run_ours(const std::filesystem::path& config) {
    const DemoSite site(chaos_site());
    write_network_settings(config, kSettings);
    const TempFolder folder;
    ChaosRun run;
    WindowDriver driver(site, folder.path());
    driver.search(kListKind);
    // The clock starts only after all rows have resolved, so `seconds` covers the downloads alone.
    if (!driver.wait_until_resolved(kFiles, kRunLimit)) {
        std::printf("  (the window did not resolve its %d rows)\n", kFiles);
        // The zeroed run then fails the verdict, because as_served is 0.
        return run;
    }
    const auto start = Clock::now();
    // A run that overruns still reports its figures.
    if (!driver.download_all(kRunLimit)) {
        std::printf("  (the window's run did not end within %lld s)\n",
                    static_cast<long long>(kRunLimit.count()));
    }
    run.seconds = seconds_since(start);
    run.as_served = files_as_served(site, folder.path());
    run.sent = static_cast<double>(site.media_bytes_sent()) / files_bytes();
    run.answers = media_answers(site);
    run.hidden = hidden_files(folder.path());
    return run;
}

ChaosRun run_theirs() {
    const DemoSite site(chaos_site());
    const TempFolder folder;
    const Aria2cRun aria2c = run_aria2c(
        media_addresses(site), folder.path(),
        Aria2cOptions{3,
                      {"-x4", "-s4", "-k1M", "--timeout=30", "--max-tries=0", "--retry-wait=1"}});
    if (aria2c.exit_code != 0) {
        std::printf("  (aria2c exit %d: %s)\n", aria2c.exit_code, aria2c.log_head.c_str());
    }
    return ChaosRun{aria2c.seconds, files_as_served(site, folder.path()),
                    static_cast<double>(site.media_bytes_sent()) / files_bytes(),
                    media_answers(site), 0};
}

}  // namespace

void chaos_case(const std::filesystem::path& config) {
    const ChaosRun ours = run_ours(config);
    const ChaosRun theirs = run_theirs();
    // For example, 40 s against aria2c's 50 s gives 0.8, which meets the goal.
    const double ratio = ours.seconds / theirs.seconds;
    const bool whole = ours.as_served == kFiles;
    std::printf(
        "chaos %d x 6 MiB at 1 MiB/s per connection, %d%% of answers broken (seed %llu), "
        "parallel_downloads=3, connections_per_file=4: ours %.2f s (%d/%d byte-exact, %s, sent "
        "%.3f x the files, %d hidden files left); aria2c -j3 -x4 -s4 -k1M "
        "--timeout=30 --max-tries=0 --retry-wait=1 %.2f s (%d/%d byte-exact, %s, sent %.3f "
        "x the files); time ratio %.2f, goal <= %.2f; bytes goal <= %.2f; hidden files "
        "goal 0: %s%s\n",
        kFiles, kBrokenPercent, static_cast<unsigned long long>(kChaosSeed), ours.seconds,
        ours.as_served, kFiles, faults_met(ours.answers).c_str(), ours.sent, ours.hidden,
        theirs.seconds, theirs.as_served, kFiles, faults_met(theirs.answers).c_str(), theirs.sent,
        ratio, kTimeGoal, kBytesGoal,
        verdict(whole && ratio <= kTimeGoal && ours.sent <= kBytesGoal && ours.hidden == 0),
        whole ? "" : " (files not all whole)");
    // Flushing pushes the line out before the next case starts, even when stdout is a pipe.
    std::fflush(stdout);
}

void chaos_kill_case(const std::filesystem::path& config, const std::filesystem::path& self) {
    // One site serves every start, so media_bytes_sent adds up across the kills and the last
    // start, and "moved" counts any bytes sent again.
    const DemoSite site(chaos_site());
    write_network_settings(config, kSettings);
    // One folder serves every start, so each start finds what the killed ones left.
    const TempFolder folder;
    // Moments from each start, over the rows' resolving and the downloads.
    std::mt19937_64 random(kKillSeed);
    // Moments fall between 2 and 14 s; the fixed seed gives the same moments on every run.
    std::uniform_int_distribution<int> moment_ms(2000, 14000);
    std::string kills;
    for (int kill = 0; kill < kKills; ++kill) {
        const auto moment = std::chrono::milliseconds(moment_ms(random));
        WindowProcess process(self, site.addresses(), site.list_page_address(kListKind),
                              folder.path(), kFiles);
        if (!process.started()) {
            std::printf("chaos-kill: the window's process did not start\n");
            return;
        }
        std::this_thread::sleep_for(moment);
        process.kill();
        // Waiting reaps the killed process before the next one starts on the same folder.
        process.wait();
        char line[96];
        // The MiB figure is the running total since the site was made, not this start's share.
        std::snprintf(line, sizeof line, "%s%.1f s (%.1f MiB sent)", kill == 0 ? "" : ", ",
                      static_cast<double>(moment.count()) / 1000.0,
                      static_cast<double>(site.media_bytes_sent()) / kMiB);
        kills += line;
    }
    WindowProcessEnd last;
    {
        // The last start is never killed; it is waited on, and the block ends before the folder is
        // checked.
        WindowProcess process(self, site.addresses(), site.list_page_address(kListKind),
                              folder.path(), kFiles);
        last = process.wait();
    }
    const int as_served = files_as_served(site, folder.path());
    // A value near 1.0 means the restarts reused earlier bytes rather than fetching files again.
    const double moved = static_cast<double>(site.media_bytes_sent()) / files_bytes();
    const int hidden = hidden_files(folder.path());
    const bool whole = as_served == kFiles;
    std::printf(
        "chaos-kill: the chaos case's faults, parallel_downloads=3, connections_per_file=4, "
        "kill -9 after %s, then a last start (exit %d): %d/%d byte-exact, %s, "
        "bytes moved %.3f x the files, goal <= %.2f; %d hidden files left, goal 0: %s%s\n",
        kills.c_str(), last.exit_code, as_served, kFiles, faults_met(media_answers(site)).c_str(),
        moved, kBytesGoal, hidden, verdict(whole && moved <= kBytesGoal && hidden == 0),
        whole ? "" : " (files not all whole)");
    std::fflush(stdout);
}

}  // namespace vx::bench
