#include "download/segmented_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "demo/media_validators.h"
#include "download/response_relay.h"
#include "tests/download/memory_store.h"
#include "tests/http/lib_server.h"
#include "tests/support/mp3_body.h"
#include "tests/support/stop_bound.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t KiB = 1024;

// The bytes a request asks of a body of `size` (all of it when it asks no
// range), taken off the request so that the library does not cut the answer
// once more.
struct AskedBytes {
    std::size_t first = 0;
    std::size_t last = 0;
};

AskedBytes take_asked_bytes(const httplib::Request& request, std::size_t size) {
    const auto& ranges = request.ranges;
    const AskedBytes asked{
        .first = ranges.empty() ? 0 : static_cast<std::size_t>(ranges[0].first),
        .last = ranges.empty() || ranges[0].second < 0 ? size - 1
                                                       : static_cast<std::size_t>(ranges[0].second),
    };
    const_cast<httplib::Request&>(request).ranges.clear();
    return asked;
}

// Status 206 for `asked` of a body of `size`, of the copy whose ETag is "v".
void answer_range(httplib::Response& response, AskedBytes asked, std::size_t size) {
    response.status = 206;
    response.set_header("ETag", "\"v\"");
    response.set_header("Content-Range", "bytes " + std::to_string(asked.first) + "-" +
                                             std::to_string(asked.last) + "/" +
                                             std::to_string(size));
}

// The demo site with one large track on its media server, and a part file for it.
class SegmentedFetch : public ::testing::Test {
  protected:
    void serve(std::size_t size, std::size_t pace, bool cut_once = false) {
        DemoSiteOptions options;
        options.mp3_size = size;
        options.media_pace = pace;
        options.cut_media_once = cut_once;
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->serving());
        const DemoTrack& track = site_->tracks(1).front();
        const std::string path = "/" + track.media_id.str() + ".mp3";
        request_.address = site_->addresses().media_base.str() + track.media_id.str() + ".mp3";
        request_.validator = media_etag(path, track.name.view(), size);
        expected_ = site_->mp3_file(track);
    }
    void SetUp() override {
        part_ = folder_.path() / ".part";
        fd_ = ::open(part_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    std::string part_bytes() const {
        std::ifstream in(part_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The Range headers the media server saw, in order.
    std::vector<std::string> ranges_asked() const {
        std::vector<std::string> out;
        for (const RecordedRequest& seen : site_->requests()) {
            if (seen.server == "media") {
                out.push_back(seen.range);
            }
        }
        return out;
    }

    testing::TempFolder folder_;
    std::unique_ptr<DemoSite> site_;
    SegmentedFetchRequest request_;
    Bytes expected_;
    std::filesystem::path part_;
    int fd_ = -1;
    // The control file the driver keeps the map in, begun as a fetch begins it.
    ControlFile& control_file() {
        control_file_.begin(ControlRecord{.asked_url = request_.address,
                                          .reached_url = request_.address,
                                          .validator = request_.validator,
                                          .total = expected_.size(),
                                          .held = {}});
        return control_file_;
    }
    // The map the control file holds now.
    std::optional<RangeMap> saved_map() const {
        const auto record = control_file_.load();
        return record ? record->map() : std::nullopt;
    }

    testing::MemoryStore store_;
    ControlFile control_file_{store_};
};

TEST_F(SegmentedFetch, FetchesTheWholeFileOverSeveralConnectionsAtOnce) {
    serve(4 << 20, 4 << 20);
    request_.connections = 4;
    SegmentedFetchOptions options;
    options.min_piece = 256 * KiB;
    options.control_file = &control_file();
    RangeMap map(expected_.size());
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, options);
    ASSERT_TRUE(result.whole());
    EXPECT_TRUE(map.whole());
    EXPECT_EQ(part_bytes(), expected_);
    EXPECT_EQ(result.most_connections, 4u);
    EXPECT_GE(site_->media_connections(), 4u);
    EXPECT_EQ(result.bytes, expected_.size());
    // Every request asked for a closed range; the first ones split the file evenly.
    const auto asked = ranges_asked();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked.size(), result.requests);
    for (const std::string& range : asked) {
        EXPECT_EQ(range.rfind("bytes=", 0), 0u) << range;
        EXPECT_NE(range.back(), '-') << range;
    }
    EXPECT_EQ(saved_map(), map);
}

// What a fetch does before it splits a download: a plain GET whose body it
// writes itself, run until `until` bytes are in, then handed over running.
FirstResponse start_first_get(const std::string& address, int fd, RangeMap& map,
                              std::uint64_t until) {
    FirstResponse first;
    first.multi.reset(curl_multi_init());
    first.easy.reset(curl_easy_init());
    first.relay = std::make_unique<ResponseRelay>();
    std::uint64_t& position = first.position;
    first.relay->set_body_sink([&, fd](const char* data, std::size_t length) -> std::size_t {
        if (::pwrite(fd, data, length, static_cast<off_t>(position)) !=
            static_cast<ssize_t>(length)) {
            return 0;
        }
        map.add({position, position + length});
        position += length;
        return length;
    });
    curl_easy_setopt(first.easy.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(first.easy.get(), CURLOPT_HTTP_VERSION,
                     static_cast<long>(CURL_HTTP_VERSION_1_0));
    first.relay->attach(first.easy.get());
    curl_multi_add_handle(first.multi.get(), first.easy.get());
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (position < until && std::chrono::steady_clock::now() < give_up) {
        int running = 0;
        curl_multi_perform(first.multi.get(), &running);
        curl_multi_poll(first.multi.get(), nullptr, 0, 20, nullptr);
    }
    return first;
}

TEST_F(SegmentedFetch, TheFirstGetGoesOnAsTheFirstRangeUntilTheNextOneBegins) {
    serve(4 << 20, 2 << 20);
    request_.connections = 4;
    RangeMap map(expected_.size());
    FirstResponse first = start_first_get(request_.address, fd_, map, 128 * KiB);
    const std::uint64_t handed_at = first.position;
    ASSERT_GE(handed_at, 128 * KiB);
    ASSERT_LT(handed_at, 1u << 20);
    SegmentedFetchOptions options;
    options.min_piece = 256 * KiB;
    const SegmentedFetchResult result =
        fetch_segments(fd_, map, request_, options, std::move(first));
    ASSERT_TRUE(result.whole());
    EXPECT_EQ(part_bytes(), expected_);
    EXPECT_EQ(result.most_connections, 4u);
    // The first GET was not asked again: three more requests, none from byte 0.
    const auto asked = ranges_asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.front(), "");
    EXPECT_EQ(result.requests, 3u);
    for (std::size_t i = 1; i < asked.size(); ++i) {
        EXPECT_NE(asked[i].rfind("bytes=0-", 0), 0u) << asked[i];
    }
    // It was closed near the start of the second range, not left to send the whole file.
    EXPECT_LT(site_->media_bytes_sent(), expected_.size() + expected_.size() / 10);
}

TEST_F(SegmentedFetch, ACutRangeIsAskedForAgainFromWhereItStopped) {
    serve(2 << 20, 0, true);
    request_.connections = 1;
    RangeMap map(expected_.size());
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, {});
    ASSERT_TRUE(result.whole());
    EXPECT_EQ(part_bytes(), expected_);
    EXPECT_EQ(ranges_asked(),
              (std::vector<std::string>{"bytes=0-2097151", "bytes=1048576-2097151"}));
    EXPECT_EQ(site_->media_bytes_sent(), expected_.size());  // nothing was fetched twice
}

TEST_F(SegmentedFetch, ResumesOnlyTheGapsOfTheMap) {
    serve(3 << 20, 0);
    request_.connections = 2;
    RangeMap map(expected_.size());
    // What an earlier run wrote: the first and the last MiB.
    ASSERT_EQ(::pwrite(fd_, expected_.data(), 1 << 20, 0), 1 << 20);
    ASSERT_EQ(::pwrite(fd_, expected_.data() + (2 << 20), 1 << 20, 2 << 20), 1 << 20);
    map.add({0, 1 << 20});
    map.add({2 << 20, 3 << 20});
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, {});
    ASSERT_TRUE(result.whole());
    EXPECT_EQ(part_bytes(), expected_);
    EXPECT_EQ(site_->media_bytes_sent(), 1u << 20);
    EXPECT_EQ(ranges_asked(), (std::vector<std::string>{"bytes=1048576-2097151"}));
}

TEST_F(SegmentedFetch, FallsBackWhenARangeIsNotServedAsAsked) {
    serve(2 << 20, 0);
    request_.connections = 2;
    request_.validator = "\"another-version\"";  // the server's file changed: it sends a 200
    RangeMap map(expected_.size());
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, {});
    EXPECT_TRUE(result.fall_back);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(map.held_bytes(), 0u);
    EXPECT_EQ(part_bytes(), "");  // not one byte of the other version was written

    RangeMap wrong_total(expected_.size() + 1);  // a 206 with another total
    serve(2 << 20, 0);
    request_.connections = 1;
    ASSERT_EQ(request_.validator.front(), '"');
    EXPECT_TRUE(fetch_segments(fd_, wrong_total, request_, {}).fall_back);
    EXPECT_EQ(part_bytes(), "");
}

TEST_F(SegmentedFetch, PauseHoldsEveryConnectionAndStopEndsThemAll) {
    serve(8 << 20, 512 * KiB);
    request_.connections = 4;
    TransferControl control;
    std::atomic<std::uint64_t> held{0};
    SegmentedFetchOptions options;
    options.control = &control;
    options.control_file = &control_file();
    options.min_piece = 256 * KiB;
    options.on_progress = [&](const FetchProgress& progress) { held = progress.received; };
    RangeMap map(expected_.size());
    auto running =
        std::async(std::launch::async, [&] { return fetch_segments(fd_, map, request_, options); });
    std::this_thread::sleep_for(400ms);
    control.pause();
    std::this_thread::sleep_for(200ms);  // let a callback under way finish
    const std::uint64_t held_at_pause = held;
    const std::size_t asked_at_pause = ranges_asked().size();
    EXPECT_GT(held_at_pause, 0u);
    EXPECT_EQ(asked_at_pause, 4u);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(held, held_at_pause);
    EXPECT_EQ(ranges_asked().size(), asked_at_pause);

    const auto stopped_at = std::chrono::steady_clock::now();
    control.stop();
    ASSERT_EQ(running.wait_for(testing::kTransferStopBound), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, testing::kTransferStopBound);
    const SegmentedFetchResult result = running.get();
    EXPECT_EQ(result.failure, failure_of(FailureKind::stopped));
    // The saved map holds what was written; a new run asks only for the rest.
    const auto saved = saved_map();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, map);

    // Served again without a pace, on one connection so that each gap is asked for exactly.
    serve(8 << 20, 0);
    request_.connections = 1;
    RangeMap again = *saved;
    const SegmentedFetchResult resumed = fetch_segments(fd_, again, request_, {});
    ASSERT_TRUE(resumed.whole());
    EXPECT_EQ(part_bytes(), expected_);
    EXPECT_EQ(site_->media_bytes_sent(), expected_.size() - saved->held_bytes());
}

TEST_F(SegmentedFetch, NothingIsAskedForWhilePausedFromTheStart) {
    serve(2 << 20, 0);
    request_.connections = 4;
    TransferControl control;
    control.pause();
    SegmentedFetchOptions options;
    options.control = &control;
    RangeMap map(expected_.size());
    auto running =
        std::async(std::launch::async, [&] { return fetch_segments(fd_, map, request_, options); });
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(ranges_asked().empty());
    control.resume();
    const SegmentedFetchResult result = running.get();
    ASSERT_TRUE(result.whole());
    EXPECT_EQ(part_bytes(), expected_);
}

// A server that serves ranges of a fixed body, but turns away the first
// `refusals` requests that do not start at byte 0 with a 503.
class RefusingServer {
  public:
    RefusingServer(std::string body, int refusals) : body_(std::move(body)), refusals_(refusals) {
        server_.server().Get(
            "/a.mp3", [this](const httplib::Request& request, httplib::Response& response) {
                const AskedBytes asked = take_asked_bytes(request, body_.size());
                if (asked.first != 0 && refusals_-- > 0) {
                    response.status = 503;
                    response.set_content("busy", "text/plain");
                    return;
                }
                answer_range(response, asked, body_.size());
                response.set_content(body_.substr(asked.first, asked.last - asked.first + 1),
                                     "audio/mpeg");
            });
        server_.start();
    }
    std::string url() const { return server_.url("/a.mp3"); }

  private:
    std::string body_;
    std::atomic<int> refusals_;
    test::LibServer server_;
};

TEST_F(SegmentedFetch, ABusyServerIsAskedAgainAndOneThatKeepsRefusingFailsTheFile) {
    std::string body(3 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 7 + i / 4096);
    }
    SegmentedFetchOptions options;
    options.retry_pause = 10ms;
    options.min_piece = 256 * KiB;
    request_.validator = "\"v\"";
    request_.connections = 4;
    {
        RefusingServer server(body, 2);
        request_.address = server.url();
        RangeMap map(body.size());
        const SegmentedFetchResult result = fetch_segments(fd_, map, request_, options);
        ASSERT_TRUE(result.whole());
        EXPECT_EQ(part_bytes(), body);
    }
    {
        RefusingServer server(body, 1000);
        request_.address = server.url();
        RangeMap map(body.size());
        const SegmentedFetchResult result = fetch_segments(fd_, map, request_, options);
        EXPECT_EQ(result.failure, failure_of(FailureKind::http_status, {.http_status = 503}));
        EXPECT_EQ(result.status, 503);
        // The range from byte 0 was served whole; the rest was refused.
        EXPECT_TRUE(map.holds({0, 1}));
        EXPECT_FALSE(map.whole());
    }
}

TEST_F(SegmentedFetch, AServerThatCutsEveryRangeEndsTheRunWithItsBytesKept) {
    const std::string body = test::mp3_body(2 << 20);
    test::LibServer server;
    // Every answer announces its range and sends only half of it.
    server.server().Get(
        "/a.mp3", [&body](const httplib::Request& request, httplib::Response& response) {
            AskedBytes asked = take_asked_bytes(request, body.size());
            asked.last = body.size() - 1;
            const std::size_t first = asked.first;
            const std::size_t length = body.size() - first;
            answer_range(response, asked, body.size());
            response.set_content_provider(
                length, "audio/mpeg",
                [&body, first, length](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset >= length / 2) {
                        return false;
                    }
                    return sink.write(body.data() + first + offset, length / 2 - offset);
                });
        });
    server.start();
    request_.address = server.url("/a.mp3");
    request_.validator = "\"v\"";
    request_.connections = 1;
    SegmentedFetchOptions options;
    options.cuts_per_run = 3;
    RangeMap map(body.size());
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, options);
    // Cut connections: a later try resumes from the map.
    EXPECT_EQ(result.failure, failure_of(FailureKind::connection_reset));
    EXPECT_EQ(result.requests, 4u);
    // Each request got half of what was left: 1/2, 3/4, 7/8, 15/16 of the file.
    EXPECT_EQ(map.ranges(), (std::vector<ByteRange>{{0, body.size() - body.size() / 16}}));
    EXPECT_EQ(part_bytes(), body.substr(0, body.size() - body.size() / 16));
}

// How a scripted server answers a request, by the order requests came in.
struct ScriptedAnswer {
    enum class Kind { whole, silent, busy } kind = Kind::whole;
    std::optional<int> retry_after;  // a busy answer's Retry-After, in seconds
};
using Kind = ScriptedAnswer::Kind;

// A server of ranges of a fixed body at a pace per connection, answering its
// first requests as scripted (later ones whole): a silent answer sends 64 KiB
// and then nothing until the server goes away. It notes when each request
// came and when its answer ended.
class ScriptedServer {
  public:
    struct Seen {
        std::size_t first = 0;  // the range's first byte
        long status = 0;
        std::chrono::steady_clock::time_point came;
        std::optional<std::chrono::steady_clock::time_point> ended;
    };

    ScriptedServer(std::string body, std::vector<ScriptedAnswer> script, std::size_t pace)
        : body_(std::move(body)), script_(std::move(script)), pace_(pace) {
        server_.server().Get("/a.mp3",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 answer(request, response);
                             });
        server_.start();
    }
    ~ScriptedServer() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        woken_.notify_all();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string url() const { return server_.url("/a.mp3"); }
    std::vector<Seen> seen() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        const AskedBytes asked = take_asked_bytes(request, body_.size());
        const std::size_t first = asked.first;
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            index = seen_.size();
            seen_.push_back({first, 0, std::chrono::steady_clock::now(), std::nullopt});
        }
        const ScriptedAnswer scripted = index < script_.size() ? script_[index] : ScriptedAnswer{};
        if (scripted.kind == Kind::busy) {
            response.status = 503;
            if (scripted.retry_after) {
                response.set_header("Retry-After", std::to_string(*scripted.retry_after));
            }
            response.set_content("busy", "text/plain");
            end(index, 503);
            return;
        }
        answer_range(response, asked, body_.size());
        const std::size_t length = asked.last - first + 1;
        const bool silent = scripted.kind == Kind::silent;
        response.set_content_provider(
            length, "audio/mpeg",
            [this, first, length, silent](std::size_t offset, std::size_t,
                                          httplib::DataSink& sink) {
                if (silent && offset >= 64 * KiB) {
                    std::unique_lock lock(mutex_);
                    woken_.wait_for(lock, 60s, [this] { return closing_; });
                    return false;
                }
                const std::size_t count = std::min<std::size_t>(16 * KiB, length - offset);
                std::this_thread::sleep_for(std::chrono::microseconds(count * 1'000'000 / pace_));
                return sink.write(body_.data() + first + offset, count);
            },
            [this, index](bool) { end(index, 206); });
    }

    void end(std::size_t index, long status) {
        const std::lock_guard lock(mutex_);
        seen_[index].status = status;
        seen_[index].ended = std::chrono::steady_clock::now();
    }

    const std::string body_;
    const std::vector<ScriptedAnswer> script_;
    const std::size_t pace_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool closing_ = false;
    std::vector<Seen> seen_;
    test::LibServer server_;  // last: it stops before the rest goes
};

std::string patterned_body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 7 + i / 4096);
    }
    return body;
}

// A range that delivers nothing for the stall limit is asked for again from
// where it stopped once no other connection of the file is moving, long
// before the idle limit (here longer than the stop that bounds the test):
// also when the other connections left are as silent as it is, and when it
// is the only one running because the server turned the others away.
TEST_F(SegmentedFetch, StalledRangesAreAskedForAgainWhenNoOtherConnectionMoves) {
    const ScriptedAnswer silent{Kind::silent, std::nullopt};
    const ScriptedAnswer refused{Kind::busy, std::nullopt};
    struct Case {
        const char* name;
        std::vector<ScriptedAnswer> script;
    };
    const Case cases[] = {
        {"one range silent", {silent}},
        {"two ranges silent at once", {silent, silent}},
        {"the one connection left silent, ranges waiting", {silent, refused, refused, refused}},
    };
    const std::string body = patterned_body(4 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(body, c.script, 4 << 20);
        request_.address = server.url();
        request_.validator = "\"v\"";
        request_.connections = 4;
        TransferControl control;
        SegmentedFetchOptions options;
        options.control = &control;
        options.min_piece = 256 * KiB;
        options.retry_pause = 10ms;
        options.stall_limit = 300ms;
        options.idle_limit = 120s;
        ASSERT_EQ(::ftruncate(fd_, 0), 0);
        RangeMap map(body.size());
        auto running = std::async(std::launch::async,
                                  [&] { return fetch_segments(fd_, map, request_, options); });
        if (running.wait_for(20s) != std::future_status::ready) {
            control.stop();
        }
        const SegmentedFetchResult result = running.get();
        EXPECT_TRUE(result.whole());
        EXPECT_TRUE(part_bytes() == body);
        // Each silent range was asked for again past the bytes it had sent.
        const auto seen = server.seen();
        for (std::size_t i = 0; i < c.script.size() && i < seen.size(); ++i) {
            if (c.script[i].kind != Kind::silent) {
                continue;
            }
            EXPECT_TRUE(std::any_of(seen.begin() + static_cast<long>(i) + 1, seen.end(),
                                    [&](const ScriptedServer::Seen& later) {
                                        return later.first == seen[i].first + 64 * KiB;
                                    }))
                << "silent range at " << seen[i].first;
        }
    }
}

// A 503 with Retry-After to one range is the server's wish for that range:
// it is asked again after that long, and the file keeps all its connections.
TEST_F(SegmentedFetch, ARangeTurnedAwayWithRetryAfterWaitsThatLongAndKeepsItsConnections) {
    // Four ranges of 2 MiB at 512 KiB/s: the three served take four seconds.
    const std::string body = patterned_body(8 << 20);
    ScriptedServer server(body, {{}, {Kind::busy, 1}}, 512 * KiB);
    request_.address = server.url();
    request_.validator = "\"v\"";
    request_.connections = 4;
    SegmentedFetchOptions options;
    options.min_piece = 256 * KiB;
    options.retry_pause = 10ms;
    RangeMap map(body.size());
    const SegmentedFetchResult result = fetch_segments(fd_, map, request_, options);
    ASSERT_TRUE(result.whole());
    EXPECT_TRUE(part_bytes() == body);

    const auto seen = server.seen();
    ASSERT_GE(seen.size(), 5u);
    const ScriptedServer::Seen refused = seen[1];
    ASSERT_EQ(refused.status, 503);
    const auto again = std::find_if(seen.begin() + 4, seen.end(), [&](const auto& later) {
        return later.first == refused.first;
    });
    ASSERT_NE(again, seen.end());
    EXPECT_GE(again->came - refused.came, 900ms);
    // It came while the three other ranges were still coming: four at once.
    for (const std::size_t other : {0u, 2u, 3u}) {
        EXPECT_TRUE(!seen[other].ended || again->came < *seen[other].ended)
            << "range at " << seen[other].first;
    }
}

}  // namespace
}  // namespace vx
