// Split downloads against the demo site's paced media server on loopback:
// one file on 1 and on 4 connections (time, and peak resident size), and the
// shared speed limit held over a whole download, and over two lanes at once
// (the achieved average against the limit; goal within 10% under 1 MB/s
// over 30 s).
//
// bench_segments [seconds]: how long the limit case runs (30 by default).

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo/demo_site.h"
#include "demo/media_validators.h"
#include "download/rate_limit.h"
#include "download/segmented_transfer.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Run {
    vx::SegmentedFetchResult result;
    double seconds = 0;
};

Run fetch_once(std::size_t size, std::size_t pace, std::size_t connections, vx::RateLimit* limit) {
    vx::DemoSiteOptions options;
    options.mp3_size = size;
    options.media_pace = pace;
    const vx::DemoSite site(options);
    const vx::DemoTrack& track = site.tracks(1).front();
    vx::SegmentedFetchRequest request;
    request.address = site.addresses().media_base.str() + track.media_id.str() + ".mp3";
    request.validator =
        vx::media_etag("/" + track.media_id.str() + ".mp3", track.name.view(), size);
    request.connections = connections;
    const vx::testing::TempFolder folder;
    const auto part = folder.path() / ".part";
    const int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    vx::SegmentedFetchOptions fetch;
    fetch.rate_limit = limit;
    vx::RangeMap map(size);
    const auto start = Clock::now();
    Run run{vx::fetch_segments(fd, map, request, fetch), 0};
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    if (!run.result.whole()) {
        std::fprintf(stderr, "fetch failed: kind %d\n",
                     run.result.failure ? static_cast<int>(run.result.failure->kind) : 0);
        std::exit(1);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const double limit_seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    constexpr std::size_t MiB = 1 << 20;

    const long before = peak_resident_kb();
    const Run one = fetch_once(24 * MiB, 2 * MiB, 1, nullptr);
    const Run four = fetch_once(24 * MiB, 2 * MiB, 4, nullptr);
    std::printf(
        "24 MiB at 2 MiB/s per connection: 1 connection %.2f s, 4 connections %.2f s "
        "(%.2fx faster; %zu requests, %zu at once)\n",
        one.seconds, four.seconds, one.seconds / four.seconds, four.result.requests,
        four.result.most_connections);
    std::printf("peak resident size %.1f MB (before %.1f MB; goal < 64 MB)\n",
                static_cast<double>(peak_resident_kb()) / 1024, static_cast<double>(before) / 1024);

    const std::uint64_t rate = vx::kilobytes_per_second(1000);  // just under 1 MB/s
    vx::RateLimit limit(rate);
    const auto size = static_cast<std::size_t>(static_cast<double>(rate) * limit_seconds);
    const Run limited = fetch_once(size, 0, 4, &limit);
    const double achieved = static_cast<double>(size) / limited.seconds;
    std::printf(
        "limit %llu B/s on 4 connections: %.1f s, average %.0f B/s = %.3f of the limit "
        "(goal within 0.90-1.10)\n",
        static_cast<unsigned long long>(rate), limited.seconds, achieved,
        achieved / static_cast<double>(rate));

    // Two lanes at once, each a file on 4 connections, under the same limit.
    limit.set_limit(rate);
    const auto start = Clock::now();
    std::thread other([&] { fetch_once(size / 2, 0, 4, &limit); });
    fetch_once(size / 2, 0, 4, &limit);
    other.join();
    const double both = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "limit %llu B/s on 2 lanes x 4 connections: %.1f s, average %.0f B/s = %.3f of "
        "the limit\n",
        static_cast<unsigned long long>(rate), both, static_cast<double>(size) / both,
        static_cast<double>(size) / both / static_cast<double>(rate));
    return 0;
}
