/*
 * Checks that the window's speed limit holds on the wire. For each of three lane and connection
 * shapes it builds a fresh far site, writes max_download_kbps=1000, and downloads three 10 MiB
 * files once rows resolve. It samples the site's sent-byte counter during the download. The rate
 * after a settle period must lie within 10% of the limit, and total bytes sent must stay near the
 * files' size.
 */
#include "bench/app/limit_case.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "bench/app/far_site.h"
#include "bench/app/network_settings.h"
#include "bench/app/window_driver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wire_rate.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;
using vx::testing::TempFolder;

constexpr int kFiles = 3;
// This is 10 << 20 = 10,485,760 bytes, so 10 MiB per file and 30 MiB per shape.
constexpr std::size_t kSize = 10u << 20;
constexpr std::uint64_t kKbps = 1000;
// The kbps value is taken as KiB per second: 1000 × 1024 = 1,024,000 B/s. The tolerance then
// accepts 921,600 to 1,126,400 B/s.
constexpr double kLimit = kKbps * 1024.0;
constexpr double kRateTolerance = 0.10;
constexpr double kBytesGoal = 1.02;
// The start is left out: the limit needs a moment to take hold.
constexpr std::chrono::seconds kSettle{5};
constexpr std::chrono::seconds kRunLimit{1200};

}  // namespace

void limit_case(const std::filesystem::path& config) {
    struct Shape {
        int lanes;
        int connections;
    };
    for (const Shape shape : {Shape{1, 4}, Shape{3, 1}, Shape{3, 4}}) {
        const DemoSite site(far_site(kFiles, kSize, false));
        // The limit is read when the window is made, as at the program's start.
        write_network_settings(config, NetworkSettings{.parallel_downloads = shape.lanes,
                                                       .connections_per_file = shape.connections,
                                                       .max_download_kbps = kKbps});
        const TempFolder folder;
        WindowDriver driver(site, folder.path());
        driver.search(kListKind);
        if (!driver.wait_until_resolved(kFiles, kRunLimit)) {
            std::printf("  (the window did not resolve its %d rows)\n", kFiles);
            // A shape whose rows don't resolve prints no verdict line and the loop moves to the
            // next shape.
            continue;
        }
        // The server's counter is sampled from here to clock.stop(). wire_rate then leaves out the
        // first kSettle of samples.
        testing::ServerByteClock clock([&site] { return site.media_bytes_sent(); });
        const auto start = Clock::now();
        const bool ended = driver.download_all(kRunLimit);
        const double seconds = seconds_since(start);
        const double rate = testing::wire_rate(clock.stop(), kSettle).bytes_per_second;
        const bool whole = ended && files_as_served(site, folder.path()) == kFiles;
        const double files = static_cast<double>(kFiles * kSize);
        // Example: 31,457,280 bytes sent for 30 MiB of files gives 1.000. The 1.02 goal allows
        // about 0.6 MiB of bytes sent again.
        const double sent = static_cast<double>(site.media_bytes_sent()) / files;
        const double share = rate / kLimit;
        std::printf(
            "limit max_download_kbps=%llu, %d lane(s) x %d connection(s), %d x 10 MiB: %.2f s; "
            "rate at the server from the %llds to the last byte %.0f B/s = %.3f x %.0f B/s, goal "
            "%.2f-%.2f; the server sent %.3f x the files, goal <= %.2f: %s%s\n",
            static_cast<unsigned long long>(kKbps), shape.lanes, shape.connections, kFiles, seconds,
            static_cast<long long>(kSettle.count()), rate, share, kLimit, 1 - kRateTolerance,
            1 + kRateTolerance, sent, kBytesGoal,
            verdict(whole && share >= 1 - kRateTolerance && share <= 1 + kRateTolerance &&
                    sent <= kBytesGoal),
            whole ? "" : " (files not whole)");
        std::fflush(stdout);
    }
}

}  // namespace vx::bench
