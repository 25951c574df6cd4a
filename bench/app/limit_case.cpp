#include "bench/app/limit_case.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stop_token>
#include <thread>
#include <vector>

#include "bench/app/far_site.h"
#include "bench/app/network_settings.h"
#include "bench/app/window_driver.h"
#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;
using vx::testing::TempFolder;

constexpr int kFiles = 3;
constexpr std::size_t kSize = 10u << 20;
constexpr std::uint64_t kKbps = 1000;
constexpr double kLimit = kKbps * 1024.0;
constexpr double kRateTolerance = 0.10;
constexpr double kBytesGoal = 1.02;
// The start is left out: the limit needs a moment to take hold.
constexpr std::chrono::seconds kSettle{5};
constexpr std::chrono::milliseconds kSampleEvery{10};
constexpr std::chrono::seconds kRunLimit{1200};

struct Sample {
    Clock::time_point at;
    std::uint64_t bytes;
};

// Reads the site's count of body bytes sent every few milliseconds, on a
// thread of its own while the window's event loop runs.
class ServerByteClock {
  public:
    explicit ServerByteClock(const DemoSite& site)
        : thread_([this, &site](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  samples_.push_back(Sample{Clock::now(), site.media_bytes_sent()});
                  std::this_thread::sleep_for(kSampleEvery);
              }
          }) {}

    std::vector<Sample> stop() {
        thread_.request_stop();
        thread_.join();
        return samples_;
    }

  private:
    std::vector<Sample> samples_;  // written by the thread only, read after it ends
    std::jthread thread_;
};

// Bytes per second from kSettle after the first byte to the last; 0 when the
// run was shorter than that.
double wire_rate(const std::vector<Sample>& samples) {
    if (samples.empty()) {
        return 0;
    }
    const std::uint64_t before = samples.front().bytes;
    const std::uint64_t after = samples.back().bytes;
    const Sample* first = nullptr;
    const Sample* last = nullptr;
    for (const Sample& sample : samples) {
        if (first == nullptr && sample.bytes > before) {
            first = &sample;
        }
        if (last == nullptr && sample.bytes == after) {
            last = &sample;
        }
    }
    if (first == nullptr || last == nullptr) {
        return 0;
    }
    const Sample* settled = nullptr;
    for (const Sample& sample : samples) {
        if (sample.at >= first->at + kSettle) {
            settled = &sample;
            break;
        }
    }
    if (settled == nullptr || last->at <= settled->at) {
        return 0;
    }
    return static_cast<double>(last->bytes - settled->bytes) /
           std::chrono::duration<double>(last->at - settled->at).count();
}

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
            continue;
        }
        ServerByteClock clock(site);
        const auto start = Clock::now();
        const bool ended = driver.download_all(kRunLimit);
        const double seconds = seconds_since(start);
        const double rate = wire_rate(clock.stop());
        const bool whole = ended && files_as_served(site, folder.path()) == kFiles;
        const double files = static_cast<double>(kFiles * kSize);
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
