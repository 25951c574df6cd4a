// The speed limit holds on the wire, not only in what the program counts: a
// few lanes, each fetching files one after another through fetch_to_file on
// one or four connections, share one limit, and the demo site's media server,
// which sends as fast as it is read, counts what it hands its connections.
// Bytes that pile up in socket buffers past the limit show as a rate over
// it; bytes sent and then dropped when a connection closes show as more
// bytes than the files hold.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "download/file_fetch.h"
#include "download/rate_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wire_rate.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

constexpr std::uint64_t kLimitKb = 1000;
constexpr double kLimit = kLimitKb * 1024.0;
constexpr double kRateTolerance = 0.10;
constexpr double kMostBytes = 1.02;
// The start is left out of the rate: the limit needs a moment to take hold.
constexpr auto kSettle = 5s;
constexpr int kListKind = 1;
// A pace far above the limit: the server sends as fast as it is read, and a
// paced server keeps a small send buffer, so that its count of bytes sent is
// what went on the wire rather than what waits in its own kernel.
constexpr std::size_t kUnlimitedPace = 64 * MiB;

struct Shape {
    const char* name;
    int lanes;
    std::size_t connections;
    int files;
    std::size_t file_size;  // at least 4 MiB where a file is to be split
};

// What one shape's run left: the fetches' results, the files as written and
// what the server counted.
struct ShapeRun {
    bool serving = false;
    std::vector<FileFetchResult> results;
    std::vector<bool> as_served;
    std::size_t server_connections = 0;
    double files_bytes = 0;
    double sent = 0;
    testing::WireRate rate;
};

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ShapeRun run_shape(const Shape& shape) {
    DemoSiteOptions site_options;
    site_options.tracks_per_page = shape.files;
    site_options.mp3_size = shape.file_size;
    site_options.media_pace = kUnlimitedPace;
    const DemoSite site(site_options);
    ShapeRun out;
    out.serving = site.serving();
    const std::vector<DemoTrack>& tracks = site.tracks(kListKind);
    if (!out.serving || tracks.size() != static_cast<std::size_t>(shape.files)) {
        return out;
    }
    const testing::TempFolder folder;
    const auto target = [&](std::size_t i) {
        return folder.path() / ("track-" + std::to_string(i) + ".mp3");
    };
    out.results.resize(tracks.size());
    RateLimit limit(kilobytes_per_second(kLimitKb));
    testing::ServerByteClock clock([&site] { return site.media_bytes_sent(); });
    {
        // Each lane takes the next file when its last one is done.
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> lanes;
        for (int lane = 0; lane < shape.lanes; ++lane) {
            lanes.emplace_back([&] {
                for (std::size_t i = next++; i < tracks.size(); i = next++) {
                    FileFetchOptions options;
                    options.rate_limit = &limit;
                    options.connections_per_file = shape.connections;
                    const std::string address =
                        (site.addresses().media_base + tracks[i].media_id + ".mp3").str();
                    out.results[i] = fetch_to_file(address, target(i), options);
                }
            });
        }
    }
    out.rate = testing::wire_rate(clock.stop(), kSettle);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        out.as_served.push_back(read(target(i)) == site.mp3_file(tracks[i]));
    }
    out.server_connections = site.media_connections();
    out.files_bytes = static_cast<double>(tracks.size() * shape.file_size);
    out.sent = static_cast<double>(site.media_bytes_sent());
    return out;
}

// The three shapes run side by side, each with its own site and limit: each
// lasts some 25 s, long enough that the buffers filled at a file's start and
// drained at its end weigh little in the rate from the fifth second on, while
// the whole test lasts no longer than one of them.
TEST(LimitOnTheWire, RateAndBytesAtTheServerStayAtTheLimit) {
    const Shape shapes[] = {
        {"1 lane x 4 connections", 1, 4, 3, 8 * MiB},
        {"3 lanes x 1 connection", 3, 1, 9, 8 * MiB / 3},
        {"3 lanes x 4 connections", 3, 4, 6, 4 * MiB},
    };
    std::vector<ShapeRun> runs(std::size(shapes));
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < std::size(shapes); ++i) {
            threads.emplace_back([&, i] { runs[i] = run_shape(shapes[i]); });
        }
    }
    for (std::size_t s = 0; s < std::size(shapes); ++s) {
        const Shape& shape = shapes[s];
        const ShapeRun& run = runs[s];
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(run.serving);
        ASSERT_EQ(run.results.size(), static_cast<std::size_t>(shape.files));
        for (std::size_t i = 0; i < run.results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(run.results[i].ok());
            EXPECT_TRUE(run.as_served[i]);
        }
        if (shape.connections > 1) {
            // The files were split, or the shape would not be the one it names.
            EXPECT_GT(run.server_connections, run.results.size());
        }
        EXPECT_LE(run.sent, kMostBytes * run.files_bytes)
            << "the server sent " << run.sent / run.files_bytes << " x the files";
        EXPECT_GT(run.rate.seconds, 10.0) << "the run was too short to measure its rate";
        EXPECT_NEAR(run.rate.bytes_per_second, kLimit, kRateTolerance * kLimit)
            << "rate at the server over the " << run.rate.seconds << " s from the "
            << kSettle.count()
            << "th second to the last byte: " << run.rate.bytes_per_second / kLimit
            << " x the limit";
    }
}

}  // namespace
}  // namespace vx
