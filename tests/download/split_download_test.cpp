// A file fetch on several connections, through fetch_to_file against the demo
// site's media server (which honours Range and If-Range and paces each
// connection): when a file is split and when it stays on one connection, the
// control file beside the part file deciding what is held in later runs, and
// Pause and Stop over all of a file's connections.

#include "download/split_rule.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "demo/media_validators.h"
#include "download/control_file.h"
#include "download/file_fetch.h"
#include "download/origin_attributes.h"
#include "download/part_file.h"
#include "download/rate_limit.h"
#include "tests/download/control_fixture.h"
#include "tests/support/failure_kind.h"
#include "tests/support/stop_bound.h"
#include "tests/support/temp_folder.h"
#include "tests/support/user_attributes.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

TEST(SplitValidator, SplitsOnlyWhenTheFirstAnswerShowsRangesAValidatorAndSize) {
    const std::string tag = "\"v1\"";
    const struct {
        const char* what;
        SplitFacts facts;
        std::size_t connections;
        bool split;
    } cases[] = {
        {"200 with Accept-Ranges", {200, 0, true, 8 * MiB, tag}, 4, true},
        {"just 4 MiB", {200, 0, true, 4 * MiB, tag}, 2, true},
        {"one connection", {200, 0, true, 8 * MiB, tag}, 1, false},
        {"no Accept-Ranges", {200, 0, false, 8 * MiB, tag}, 4, false},
        {"under 4 MiB", {200, 0, true, 4 * MiB - 1, tag}, 4, false},
        {"no size", {200, 0, true, std::nullopt, tag}, 4, false},
        {"no validator", {200, 0, true, 8 * MiB, std::nullopt}, 4, false},
        {"empty validator", {200, 0, true, 8 * MiB, ""}, 4, false},
        {"206 to the first range asked", {206, 3 * MiB, false, 8 * MiB, tag}, 4, true},
        {"200 to a range request", {200, 3 * MiB, true, 8 * MiB, tag}, 4, false},
        {"206 to a plain request", {206, 0, true, 8 * MiB, tag}, 4, false},
        {"another success status", {203, 0, true, 8 * MiB, tag}, 4, false},
        {"206 to a first piece, whatever the size", {206, 0, false, 2 * MiB, tag, true}, 4, true},
        {"200 to a first piece", {200, 0, false, 2 * MiB, tag, true}, 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_validator(c.facts, c.connections).has_value(), c.split) << c.what;
    }
}

// The demo site with one large track, and its file's place in a folder.
class SplitDownload : public ::testing::Test {
  protected:
    void serve(std::size_t size, std::size_t pace) {
        DemoSiteOptions options;
        options.mp3_size = size;
        options.media_pace = pace;
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->serving());
        const DemoTrack& track = site_->tracks(1).front();
        address_ = site_->addresses().media_base.str() + track.media_id.str() + ".mp3";
        validator_ = media_etag("/" + track.media_id.str() + ".mp3", track.name.view(), size);
        expected_ = site_->mp3_file(track);
    }

    std::filesystem::path target() const { return folder_.path() / "mix.mp3"; }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The Range headers the media server saw, in order ("" for none).
    std::vector<std::string> ranges_asked() const {
        std::vector<std::string> out;
        for (const RecordedRequest& seen : site_->requests()) {
            if (seen.server == "media") {
                out.push_back(seen.range);
            }
        }
        return out;
    }

    void expect_only_the_track() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            EXPECT_EQ(entry.path(), target()) << "leftover " << entry.path();
        }
    }

    // What a download left behind: the part file and the control file beside it.
    void leave_part_and_map(const std::string& part, const std::string& validator,
                            const RangeMap& map) const {
        std::ofstream(part_file_path(target()), std::ios::binary) << part;
        ASSERT_TRUE(
            testing::leave_control(target(), address_, validator, map.total(), map.ranges()));
    }

    // The map the control file holds now.
    std::optional<RangeMap> saved_map() const {
        HiddenControlStore store(target());
        const auto record = ControlFile(store).load();
        return record ? record->map() : std::nullopt;
    }

    testing::TempFolder folder_;
    std::unique_ptr<DemoSite> site_;
    std::string address_;
    std::string validator_;
    std::string expected_;
};

TEST_F(SplitDownload, AServedFileArrivesWholeOverSeveralConnections) {
    serve(6 * MiB, 2 * MiB);
    FileFetchOptions options;
    options.connections_per_file = 4;
    const FileFetchResult result = fetch_to_file(address_, target(), options);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    expect_only_the_track();
    EXPECT_EQ(result.total, expected_.size());
    // The first GET asked for the whole file and went on as the first range;
    // the others asked for closed ranges past its start.
    const auto asked = ranges_asked();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked.front(), "");
    for (std::size_t i = 1; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].rfind("bytes=", 0), 0u) << asked[i];
        EXPECT_NE(asked[i].rfind("bytes=0-", 0), 0u) << asked[i];
        EXPECT_NE(asked[i].back(), '-') << asked[i];
    }
    EXPECT_GE(site_->media_connections(), 4u);
    // Hardly a byte was fetched twice.
    EXPECT_LT(site_->media_bytes_sent(), expected_.size() + expected_.size() / 20);
    EXPECT_EQ(result.bytes, expected_.size());
    // Like a body on one connection, it says where it came from, so that the
    // next round asks only whether it changed.
    if (testing::user_attributes_work(folder_.path())) {
        EXPECT_TRUE(conditional_header_for(target(), address_).has_value());
    }
}

// A plain download cut earlier resumes with a range request; its 206 shows
// ranges served, so the rest is split too.
TEST_F(SplitDownload, AResumedPlainDownloadSplitsOnA206) {
    serve(6 * MiB, 2 * MiB);
    std::ofstream(part_file_path(target()), std::ios::binary) << expected_.substr(0, MiB);
    ASSERT_TRUE(
        testing::leave_control(target(), address_, validator_, expected_.size(), {{0, MiB}}));
    FileFetchOptions options;
    options.connections_per_file = 4;
    const FileFetchResult result = fetch_to_file(address_, target(), options);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    expect_only_the_track();
    const auto asked = ranges_asked();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked.front(), "bytes=1048576-");
    EXPECT_LT(site_->media_bytes_sent(), expected_.size());  // the first MiB was not asked again
}

TEST_F(SplitDownload, DoubtKeepsTheFileOnOneConnection) {
    // Under 4 MiB: one plain request, however many connections are allowed.
    serve(4 * MiB - 1, 0);
    FileFetchOptions options;
    options.connections_per_file = 8;
    const FileFetchResult result = fetch_to_file(address_, target(), options);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    EXPECT_EQ(ranges_asked(), std::vector<std::string>{""});
    expect_only_the_track();
}

TEST_F(SplitDownload, OneConnectionPerFileSendsOnePlainRequest) {
    serve(6 * MiB, 0);
    const FileFetchResult result = fetch_to_file(address_, target(), FileFetchOptions{});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    EXPECT_EQ(ranges_asked(), std::vector<std::string>{""});
}

// A stopped split download leaves its part file and map; the next run, on
// whatever number of connections, asks only for what the map lacks.
TEST_F(SplitDownload, ALaterRunAsksOnlyForTheRangesTheMapLacks) {
    serve(8 * MiB, 1 * MiB);
    TransferControl control;
    std::atomic<std::uint64_t> received{0};
    FileFetchOptions options;
    options.control = &control;
    options.connections_per_file = 4;
    options.on_progress = [&](const FetchProgress& now) { received = now.received; };
    auto running =
        std::async(std::launch::async, [&] { return fetch_to_file(address_, target(), options); });
    while (received < 2 * MiB && running.wait_for(10ms) != std::future_status::ready) {
    }
    control.stop();
    const FileFetchResult stopped = running.get();
    ASSERT_EQ(kind_of(stopped), FailureKind::stopped);
    EXPECT_FALSE(std::filesystem::exists(target()));
    const auto held = saved_map();
    ASSERT_TRUE(held);
    ASSERT_GT(held->held_bytes(), 0u);
    ASSERT_FALSE(held->whole());

    const std::string kept_part = read(part_file_path(target()));
    for (const std::size_t connections : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(connections);
        // The same leftovers for each count; the site's address is new each time.
        serve(8 * MiB, 0);
        std::filesystem::remove(target());
        leave_part_and_map(kept_part, validator_, *held);
        FileFetchOptions again;
        again.connections_per_file = connections;
        const FileFetchResult result = fetch_to_file(address_, target(), again);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(read(target()), expected_);
        EXPECT_EQ(site_->media_bytes_sent(), expected_.size() - held->held_bytes());
        for (const std::string& range : ranges_asked()) {
            ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
            const std::uint64_t first = std::stoull(range.substr(6));
            EXPECT_FALSE(held->holds({first, first + 1})) << range;
        }
        expect_only_the_track();
    }
}

// A part file of the full size whose control file holds only its first MiB:
// the holes are fetched, never taken as held, on one connection too.
TEST_F(SplitDownload, APartFileWithHolesIsNeverTakenAsWhole) {
    serve(6 * MiB, 0);
    std::string part(expected_.size(), '\0');
    part.replace(0, MiB, expected_, 0, MiB);
    RangeMap map(expected_.size());
    map.add({0, MiB});
    leave_part_and_map(part, validator_, map);
    const FileFetchResult result = fetch_to_file(address_, target(), FileFetchOptions{});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    EXPECT_EQ(ranges_asked(), std::vector<std::string>{"bytes=1048576-"});
    expect_only_the_track();
}

// A cache in front of the media server answers every request, whole or
// ranged, with a page under a binary label. Whether the download starts anew
// or goes on from ranges held, the good track in place and its record stay as
// they were, and nothing is left beside it; the recovered server's copy then
// comes as usual.
TEST_F(SplitDownload, PagesUnderABinaryLabelReplaceNoTrack) {
    serve(6 * MiB, 0);
    FileFetchOptions options;
    options.connections_per_file = 4;
    ASSERT_TRUE(fetch_to_file(address_, target(), options).ok());
    const auto origin_now = [this] {
        const UniqueFd fd(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
        return fd ? read_track_origin(fd.get()) : std::nullopt;
    };
    const std::optional<TrackOrigin> origin = origin_now();
    site_->set_bad_bodies(true);
    // What an earlier run left of another download into the same name.
    const auto holding = [this](std::vector<ByteRange> ranges) {
        RangeMap map(expected_.size());
        std::string part(expected_.size(), '\0');
        for (const ByteRange& range : ranges) {
            map.add(range);
            part.replace(range.begin, range.end - range.begin, expected_, range.begin,
                         range.end - range.begin);
        }
        return std::pair(part, map);
    };
    const struct {
        const char* what;
        std::vector<ByteRange> held;  // empty: nothing left from before
    } cases[] = {
        {"a new download", {}},
        {"ranges held, the first one missing", {{MiB, 6 * MiB}}},
        {"ranges held from the first byte", {{0, MiB}, {3 * MiB, 4 * MiB}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.held.empty()) {
            const auto [part, map] = holding(c.held);
            leave_part_and_map(part, validator_, map);
        }
        const FileFetchResult result = fetch_to_file(address_, target(), options);
        EXPECT_EQ(kind_of(result), FailureKind::not_audio);
        EXPECT_TRUE(read(target()) == expected_);
        EXPECT_EQ(origin_now(), origin);
        expect_only_the_track();
    }
    site_->set_bad_bodies(false);
    const FileFetchResult recovered = fetch_to_file(address_, target(), options);
    EXPECT_TRUE(recovered.ok());
    EXPECT_TRUE(read(target()) == expected_);
    expect_only_the_track();
}

// Control files that vouch for nothing usable: the download starts over from
// the first byte and ends whole.
TEST_F(SplitDownload, AMapThatDoesNotFitStartsOver) {
    serve(6 * MiB, 0);
    std::string holes(expected_.size(), '\0');
    RangeMap too_long(expected_.size() + MiB);  // the file is shorter now: a 416
    too_long.add({0, MiB});
    RangeMap fits(expected_.size());
    fits.add({0, MiB});
    RangeMap past_the_part(expected_.size());
    past_the_part.add({0, 3 * MiB});
    const struct {
        const char* what;
        std::string part;
        std::string validator;
        RangeMap map;
        std::string map_text;  // written as is when not empty
    } cases[] = {
        {"a 416 for a gap past the file's end", holes, validator_, too_long, ""},
        {"another version of the file", holes, "\"older\"", fits, ""},
        {"a map past the part file's end", std::string(MiB, 'x'), validator_, past_the_part, ""},
        {"a damaged control file", holes, validator_, fits, "vellumix-control 1\ngarbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site_->clear_requests();
        std::filesystem::remove(target());
        leave_part_and_map(c.part, c.validator, c.map);
        if (!c.map_text.empty()) {
            std::filesystem::remove(control_file_path(target()));
            std::ofstream(control_file_path(target()), std::ios::binary) << c.map_text;
            std::filesystem::permissions(
                control_file_path(target()),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        const FileFetchResult result = fetch_to_file(address_, target(), FileFetchOptions{});
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(read(target()), expected_);
        expect_only_the_track();
    }
}

// A split part file whose control file is gone: its bytes may have holes, so
// they are dropped, not resumed from the part file's size.
TEST_F(SplitDownload, APartFileWithoutItsControlFileIsNotResumed) {
    serve(6 * MiB, 0);
    std::ofstream(part_file_path(target()), std::ios::binary) << std::string(expected_.size(), 'x');
    const FileFetchResult result = fetch_to_file(address_, target(), FileFetchOptions{});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(read(target()), expected_);
    EXPECT_EQ(ranges_asked(), std::vector<std::string>{""});
}

TEST_F(SplitDownload, PauseHoldsEveryConnectionAndStopEndsThemAll) {
    serve(8 * MiB, 512 * KiB);
    TransferControl control;
    std::atomic<std::uint64_t> received{0};
    FileFetchOptions options;
    options.control = &control;
    options.connections_per_file = 4;
    options.on_progress = [&](const FetchProgress& now) { received = now.received; };
    auto running =
        std::async(std::launch::async, [&] { return fetch_to_file(address_, target(), options); });
    while (ranges_asked().size() < 4 && running.wait_for(10ms) != std::future_status::ready) {
    }
    std::this_thread::sleep_for(300ms);
    control.pause();
    std::this_thread::sleep_for(200ms);  // let a callback under way finish
    const std::uint64_t at_pause = received;
    const std::size_t asked_at_pause = ranges_asked().size();
    EXPECT_GT(at_pause, 0u);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(received, at_pause);
    EXPECT_EQ(ranges_asked().size(), asked_at_pause);

    const auto stopped_at = std::chrono::steady_clock::now();
    control.stop();
    ASSERT_EQ(running.wait_for(testing::kTransferStopBound), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, testing::kTransferStopBound);
    EXPECT_EQ(kind_of(running.get()), FailureKind::stopped);
    EXPECT_FALSE(std::filesystem::exists(target()));
}

// A transfer held by a spent speed budget still ends at once on Stop.
TEST_F(SplitDownload, StopEndsATransferHeldByTheSpeedLimit) {
    serve(6 * MiB, 0);
    for (const std::size_t connections : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(connections);
        std::filesystem::remove(control_file_path(target()));
        std::filesystem::remove(part_file_path(target()));
        RateLimit limit(64 * KiB);
        TransferControl control;
        FileFetchOptions options;
        options.control = &control;
        options.rate_limit = &limit;
        options.connections_per_file = connections;
        auto running = std::async(std::launch::async,
                                  [&] { return fetch_to_file(address_, target(), options); });
        std::this_thread::sleep_for(500ms);
        const auto stopped_at = std::chrono::steady_clock::now();
        control.stop();
        ASSERT_EQ(running.wait_for(testing::kTransferStopBound), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, testing::kTransferStopBound);
        const FileFetchResult result = running.get();
        EXPECT_EQ(kind_of(result), FailureKind::stopped);
        // Held to the budget: far less than the file arrived.
        EXPECT_LT(result.received, 2 * MiB);
    }
}

}  // namespace
}  // namespace vx
