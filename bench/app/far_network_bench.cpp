// The program against aria2c on a far network: the demo site waits a round
// trip of 100 ms before every answer (two on a new connection) and sends each
// media body at 500 KiB/s per connection. Each case drives the real window
// offscreen, then runs aria2c on the same addresses, and prints both times,
// their ratio and the goal. Run with QT_QPA_PLATFORM=offscreen; name cases on
// the command line to run only those (download, parallel, resolve, cut,
// segments, killed, limit, pages, sync, chaos, chaos-kill). The 150 MiB mix
// runs only when named (mix).

#include <QApplication>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/list/track_list.h"
#include "bench/app/aria2c_run.h"
#include "bench/app/chaos_cases.h"
#include "bench/app/far_site.h"
#include "bench/app/limit_case.h"
#include "bench/app/network_settings.h"
#include "bench/app/pages_case.h"
#include "bench/app/pipeline_case.h"
#include "bench/app/split_cases.h"
#include "bench/app/sync_case.h"
#include "bench/app/window_driver.h"
#include "bench/app/window_process.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vx::DemoSite;
using vx::DemoSiteOptions;
using vx::testing::TempFolder;
using namespace vx::bench;

// Thirty tracks of 2 MiB make 60 MiB per download case. At 500 KiB/s one file takes about 4.1 s on
// one connection, so one file at a time costs roughly 123 s of body time before any round trips.
constexpr int kDownloadTracks = 30;
constexpr std::size_t kTrackSize = 2 * 1024 * 1024;
constexpr int kResolveRows = 200;
// This bounds every wait on the window. The driver's resolve and download waits return false once
// it passes, and the case then reports a miss instead of hanging.
constexpr std::chrono::seconds kRunLimit{1200};

// These are the catalogue page addresses of the list's tracks. The resolve case hands them to
// aria2c as its counterpart to the window resolving rows, while the download cases use
// media_addresses instead.
std::vector<std::string> track_page_addresses(const DemoSite& site) {
    std::vector<std::string> addresses;
    for (const vx::DemoTrack& track : site.tracks(kListKind)) {
        addresses.push_back((site.addresses().catalogue_base + track.link).str());
    }
    return addresses;
}

// Hidden files are counted too, unlike whole_files. With the error_code overload an unreadable or
// missing folder yields an end iterator, so the count is 0 rather than an exception.
int files_in(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.is_regular_file(error) ? 1 : 0;
    }
    return count;
}

// These are one tool's figures. seconds is the wall time of the download alone, ended is whether
// it finished without a timeout or error exit, whole counts files of exactly kTrackSize bytes, and
// media_bytes is what the site sent during this run.
struct DownloadFigures {
    double seconds = 0;
    bool ended = false;
    int whole = 0;
    std::uint64_t media_bytes = 0;
};

// The settings are written before the driver is made because the program reads them when the
// window is created. The clock starts only after all rows are resolved, so resolving is left out
// of the time. A failed resolve returns zeroed figures with ended false.
DownloadFigures download_with_window(const DemoSite& site, const std::filesystem::path& config,
                                     const NetworkSettings& settings) {
    DownloadFigures figures;
    const TempFolder folder;
    vx::bench::write_network_settings(config, settings);
    WindowDriver driver(site, folder.path());
    driver.search(kListKind);
    if (!driver.wait_until_resolved(kDownloadTracks, kRunLimit)) {
        std::printf("  (the window did not resolve its %d rows)\n", kDownloadTracks);
        return figures;
    }
    // The site's byte counter is cumulative and, in download_case, shared with the aria2c run that
    // follows. Taking a difference keeps each tool's bytes apart.
    const std::uint64_t bytes_before = site.media_bytes_sent();
    const auto start = Clock::now();
    figures.ended = driver.download_all(kRunLimit);
    figures.seconds = seconds_since(start);
    figures.media_bytes = site.media_bytes_sent() - bytes_before;
    figures.whole = whole_files(folder.path(), kTrackSize);
    return figures;
}

// aria2c is given the media addresses directly, with no resolving. A nonzero exit is printed with
// the head of its log, but the figures are still filled in, with ended false.
DownloadFigures download_with_aria2c(const DemoSite& site, const Aria2cOptions& options) {
    const TempFolder folder;
    const std::uint64_t bytes_before = site.media_bytes_sent();
    const Aria2cRun run = vx::bench::run_aria2c(media_addresses(site), folder.path(), options);
    if (run.exit_code != 0) {
        std::printf("  (aria2c exit %d: %s)\n", run.exit_code, run.log_head.c_str());
    }
    DownloadFigures figures;
    figures.seconds = run.seconds;
    figures.ended = run.exit_code == 0;
    figures.media_bytes = site.media_bytes_sent() - bytes_before;
    figures.whole = whole_files(folder.path(), kTrackSize);
    return figures;
}

// Both tools use one site here because its bodies are never cut. Example: ours 130 s and theirs
// 125 s give a ratio of 1.04, which passes a goal of 1.1 only if all 30 files came out whole.
void download_case(const char* name, const std::filesystem::path& config,
                   const NetworkSettings& settings, int jobs, double goal) {
    const DemoSite site(far_site(kDownloadTracks, kTrackSize, false));
    const DownloadFigures ours = download_with_window(site, config, settings);
    const DownloadFigures theirs = download_with_aria2c(site, Aria2cOptions{jobs, {}});
    const double ratio = ours.seconds / theirs.seconds;
    // Only the window's files decide the verdict. A run that timed out fails even if every file
    // happens to be complete, while aria2c's whole count is just printed.
    const bool whole = ours.ended && ours.whole == kDownloadTracks;
    std::printf(
        "download %d x 2 MiB, %s: ours %.2f s (%d/%d whole), aria2c -j%d %.2f s (%d/%d whole), "
        "ratio %.2f, goal <= %.2f: %s%s\n",
        kDownloadTracks, name, ours.seconds, ours.whole, kDownloadTracks, jobs, theirs.seconds,
        theirs.whole, kDownloadTracks, ratio, goal, verdict(whole && ratio <= goal),
        whole ? "" : " (files not whole)");
    std::fflush(stdout);
}

// This uses 200 rows with small media (size 0), so the time is almost all round trips. The window
// is timed from the Search click until all rows resolve. A row counts as right when its MP3
// address column is one of the site's media addresses.
void resolve_case(const std::filesystem::path& config) {
    constexpr double kGoal = 1.2;
    constexpr int kJobs = 4;
    const DemoSite site(far_site(kResolveRows, 0, false));

    std::set<std::string> expected;
    for (const std::string& address : media_addresses(site)) {
        expected.insert(address);
    }
    double ours_seconds = 0;
    int right = 0;
    {
        const TempFolder folder;
        vx::bench::write_network_settings(config, NetworkSettings{0, kJobs});
        WindowDriver driver(site, folder.path());
        const auto start = Clock::now();
        driver.search(kListKind);
        // The wait's result is not checked. A timeout shows up instead as right falling short of
        // 200, which fails the case.
        driver.wait_until_resolved(kResolveRows, kRunLimit);
        ours_seconds = seconds_since(start);
        // The rows are compared by set lookup, so their order does not matter.
        for (int row = 0; row < driver.row_count(); ++row) {
            right += expected.contains(driver.cell(row, vx::kMp3AddressColumn).str()) ? 1 : 0;
        }
    }
    const TempFolder folder;
    // The window block has closed by now, so its driver and folder are gone before aria2c starts.
    // aria2c runs with -j4 to match parallel_resolves=4.
    const Aria2cRun theirs =
        vx::bench::run_aria2c(track_page_addresses(site), folder.path(), Aria2cOptions{kJobs, {}});
    if (theirs.exit_code != 0) {
        std::printf("  (aria2c exit %d: %s)\n", theirs.exit_code, theirs.log_head.c_str());
    }
    const double ratio = ours_seconds / theirs.seconds;
    const bool complete = right == kResolveRows;
    std::printf(
        "resolve %d rows, parallel_resolves=%d: ours %.2f s from the Search click (%d/%d right), "
        "aria2c -j%d %.2f s for the track pages (%d fetched), ratio %.2f, goal <= %.2f: %s%s\n",
        kResolveRows, kJobs, ours_seconds, right, kResolveRows, kJobs, theirs.seconds,
        files_in(folder.path()), ratio, kGoal, verdict(complete && ratio <= kGoal),
        complete ? "" : " (rows not all resolved)");
    std::fflush(stdout);
}

void cut_case(const std::filesystem::path& config) {
    constexpr double kTimeGoal = 1.2;
    constexpr double kBytesGoal = 1.05;
    // The total is 30 × 2 MiB = 62,914,560 bytes. The byte goal of 1.05 allows about 3 MiB sent
    // beyond that across all cut bodies.
    const double total = static_cast<double>(kDownloadTracks) * static_cast<double>(kTrackSize);
    // A site each, so that every body is cut on each tool's first request.
    DownloadFigures ours;
    {
        const DemoSite site(far_site(kDownloadTracks, kTrackSize, true));
        ours = download_with_window(site, config, NetworkSettings{});
    }
    const DemoSite site(far_site(kDownloadTracks, kTrackSize, true));
    // The retries let aria2c recover from the cut, and -j1 matches the window's default of one
    // transfer at a time.
    const std::vector<std::string> retry = {"--max-tries=5", "--retry-wait=1"};
    const DownloadFigures theirs = download_with_aria2c(site, Aria2cOptions{1, retry});

    const double ratio = ours.seconds / theirs.seconds;
    // Example: if every body were cut halfway and fetched again from byte 0, the site would send
    // about 1.5 × total. Resuming from the cut keeps the figure near 1.0.
    const double ours_bytes = static_cast<double>(ours.media_bytes) / total;
    const double theirs_bytes = static_cast<double>(theirs.media_bytes) / total;
    const bool whole = ours.ended && ours.whole == kDownloadTracks;
    std::printf(
        "every body cut once, defaults: ours %.2f s, %.1f MiB sent = %.2f x total (%d/%d whole); "
        "aria2c -j1 --max-tries=5 --retry-wait=1 %.2f s, %.1f MiB = %.2f x total (%d/%d whole); "
        "time ratio %.2f, goal <= %.2f; bytes %.2f x total, goal <= %.2f: %s%s\n",
        ours.seconds, static_cast<double>(ours.media_bytes) / kMiB, ours_bytes, ours.whole,
        kDownloadTracks, theirs.seconds, static_cast<double>(theirs.media_bytes) / kMiB,
        theirs_bytes, theirs.whole, kDownloadTracks, ratio, kTimeGoal, ours_bytes, kBytesGoal,
        verdict(whole && ratio <= kTimeGoal && ours_bytes <= kBytesGoal),
        whole ? "" : " (files not whole)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // These flags make the same binary act as the child process that the killed, sync, pipeline
    // and chaos cases start through `self`. The check comes before proxies, settings or
    // QApplication are touched.
    if (argc > 1 && std::string(argv[1]) == kWindowProcessFlag) {
        return run_window_process(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == kSyncProcessFlag) {
        return run_sync_process(argc, argv);
    }
    // Loopback only: no proxy may carry the program's or aria2c's requests.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        // Both spellings are cleared because tools read either the lower or the upper case names.
        unsetenv(name);
    }
    // The program reads its settings from here; each case writes them first.
    const TempFolder config;
    // The value is overwritten, so the user's real configuration is never read or changed. It is
    // set before QApplication is made.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

    QApplication application(argc, argv);
    // These are the cases run when none is named. mix is accepted by name but is not among them.
    const std::set<std::string> usual = {"download", "parallel", "resolve", "cut",
                                         "segments", "killed",   "limit",   "pages",
                                         "sync",     "pipeline", "chaos",   "chaos-kill"};
    std::set<std::string> known = usual;
    known.insert("mix");
    std::set<std::string> chosen;
    // mid(1) drops the program name. Repeated names fold into one entry in the set, and any
    // unknown name ends the run with usage and exit code 2.
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (!known.contains(argument.toStdString())) {
            std::fprintf(stderr,
                         "usage: %s [download] [parallel] [resolve] [cut] [segments] [killed] "
                         "[limit] [pages] [sync] [pipeline] [chaos] [chaos-kill] [mix]\n",
                         argv[0]);
            return 2;
        }
        chosen.insert(argument.toStdString());
    }
    if (chosen.empty()) {
        chosen = usual;
    }
    // An empty version string means aria2c could not be run. The program stops with exit code 1
    // before any case starts.
    const std::string aria2c = vx::bench::aria2c_version();
    if (aria2c.empty()) {
        std::fputs("aria2c is not installed: bash scripts/bench.sh installs it\n", stderr);
        return 1;
    }
    // The header line reads 100 ms and 500 KiB/s, from kRoundTrip and kPace / 1024.
    std::printf(
        "far network: round trip %lld ms (two on a new connection), %zu KiB/s per "
        "connection; %s\n",
        static_cast<long long>(kRoundTrip.count()), kPace / 1024, aria2c.c_str());
    std::fflush(stdout);

    // Cases always run in this fixed order, whatever order they were named in.
    if (chosen.contains("download")) {
        download_case("defaults", config.path(), NetworkSettings{}, 1, 1.1);
    }
    if (chosen.contains("parallel")) {
        // This sets three transfers in flight against aria2c -j3, with a looser goal of 1.15.
        download_case("parallel_downloads=3", config.path(), NetworkSettings{3, 0}, 3, 1.15);
    }
    if (chosen.contains("resolve")) {
        resolve_case(config.path());
    }
    if (chosen.contains("cut")) {
        cut_case(config.path());
    }
    // read_symlink without an error_code throws if the link cannot be read. The result is the path
    // the child-process cases start again.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    if (chosen.contains("segments")) {
        segments_case(config.path());
    }
    if (chosen.contains("killed")) {
        killed_case(config.path(), self);
    }
    if (chosen.contains("limit")) {
        limit_case(config.path());
    }
    if (chosen.contains("pages")) {
        pages_case(config.path());
    }
    if (chosen.contains("sync")) {
        sync_case(self);
    }
    if (chosen.contains("pipeline")) {
        pipeline_case(self);
    }
    if (chosen.contains("chaos")) {
        chaos_case(config.path());
    }
    if (chosen.contains("chaos-kill")) {
        chaos_kill_case(config.path(), self);
    }
    if (chosen.contains("mix")) {
        mix_case(config.path(), self);
    }
    // The exit code stays 0 even when a case misses, because verdicts are only printed.
    return 0;
}
