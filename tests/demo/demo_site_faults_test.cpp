/*
 * Tests the demo site's injected failures and its request log. A fault set with set_fault changes
 * how one target answers until it is set back to none. bad_bodies and set_delay act on every media
 * answer and on every response. The Shutdown test checks that destroying a site returns while a
 * client is held by a hanging page and a long delay. The Requests tests check the log's order,
 * fields and clearing, and that nothing is lost when many clients hit the site while faults, pages
 * and the delay change.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/bad_bodies.h"
#include "demo/demo_site.h"
#include "tests/demo/http_get.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::http_get;

struct FaultCase {
    const char* name;
    int server;  // 0 catalogue, 1 media, 2 author
};

class Faults : public ::testing::TestWithParam<FaultCase> {
  protected:
    // The address of a target on the case's server that normally answers 200.
    std::string target() const {
        // Targets are written as the log and set_fault name them, with a leading "/".
        switch (GetParam().server) {
            case 0:
                return "/DJlist/index.htm";
            case 1:
                return "/" + site_.tracks(5).front().media_id.str() + ".mp3";
            default:
                return "/?post=5";
        }
    }
    std::string address() const {
        const SiteAddresses sites = site_.addresses();
        switch (GetParam().server) {
            case 0:
                return sites.catalogue_base.str() + target();
            case 1:
                // The leading "/" is dropped because the media base already ends with one.
                return sites.media_base.str() + target().substr(1);
            default:
                return sites.author_base.str() + target();
        }
    }
    // A fresh default site for each parameter case.
    DemoSite site_;
};

// Each set_fault replaces the earlier fault on the same target. With cut_off, the full length is
// declared but only the first half is sent.
TEST_P(Faults, NotFoundCutOffAndHangThenRecovery) {
    const auto whole = http_get(address());
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(whole->status, 200);
    ASSERT_GT(whole->body.size(), 1u);

    site_.set_fault(target(), Fault::not_found);
    const auto missing = http_get(address());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("404"), std::string::npos);

    site_.set_fault(target(), Fault::cut_off);
    const auto cut = http_get(address());
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->content_length, whole->body.size());
    EXPECT_EQ(cut->body, whole->body.substr(0, whole->body.size() / 2));

    site_.set_fault(target(), Fault::hang);
    // A hanging target sends no head within the 300 ms wait, so http_get finds no blank line and
    // returns nothing.
    EXPECT_FALSE(http_get(address(), 300).has_value());

    site_.set_fault(target(), Fault::none);
    const auto again = http_get(address());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->body, whole->body);
}

// Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(EachServer, Faults,
                         ::testing::Values(FaultCase{"catalogue", 0}, FaultCase{"media", 1},
                                           FaultCase{"author", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a media server sends that is not the track: an error page with 200, and
// half the file as a 206 that nobody asked for.
TEST(FaultsMedia, ErrorPageAndUnaskedHalf) {
    // error_page answers 200 with an HTML page. partial sends a 206 with Content-Range for the
    // first half even though no Range was asked.
    DemoSite site(DemoSiteOptions{.tracks_per_page = 2});
    const DemoTrack& track = site.tracks(1).front();
    const std::string target = "/" + track.media_id.str() + ".mp3";
    const std::string address = site.addresses().media_base.str() + target.substr(1);

    site.set_fault(target, Fault::error_page);
    const auto page = http_get(address);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->head.find("Content-Type: text/html"), std::string::npos);
    EXPECT_NE(page->body.find("404"), std::string::npos);

    site.set_fault(target, Fault::partial);
    const auto half = http_get(address);
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->status, 206);
    // For a 1000-byte file this expects "Content-Range: bytes 0-499/1000" and the first 500 bytes.
    const std::size_t size = track.mp3.size();
    EXPECT_NE(half->head.find("Content-Range: bytes 0-" + std::to_string(size / 2 - 1) + "/" +
                              std::to_string(size)),
              std::string::npos);
    EXPECT_EQ(half->body, track.mp3.substr(0, size / 2));
}

// Bad bodies: every media answer is a page under a binary label, the pages in
// turn, a 206 for the asked first byte when a range was asked; turned off,
// the file comes again.
TEST(FaultsMedia, BadBodiesArePagesUnderABinaryLabel) {
    DemoSite site(DemoSiteOptions{.tracks_per_page = 2, .bad_bodies = true});
    const DemoTrack& track = site.tracks(1).front();
    const std::string address = site.addresses().media_base.str() + track.media_id.str() + ".mp3";
    // Successive plain answers carry bad_body(0) to bad_body(3) in order, with no ETag. The
    // following ranged request gets bad_body(4) as a 206 that starts at the asked byte.
    for (std::size_t turn = 0; turn < 4; ++turn) {
        const auto page = http_get(address);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->head.find("Content-Type: application/octet-stream"), std::string::npos);
        EXPECT_EQ(page->head.find("ETag"), std::string::npos);
        EXPECT_EQ(page->body, bad_body(turn));
    }
    const auto ranged = http_get(address, 5000, "Range: bytes=100-\r\n");
    ASSERT_TRUE(ranged.has_value());
    EXPECT_EQ(ranged->status, 206);
    EXPECT_NE(ranged->head.find("Content-Range: bytes 100-"), std::string::npos);
    EXPECT_EQ(ranged->body, bad_body(4));

    // Turning bad bodies off brings back the real file at the same address.
    site.set_bad_bodies(false);
    const auto file = http_get(address);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->body, track.mp3);
}

TEST(FaultsLarge, CutOffStreamedFileSendsHalf) {
    // At 300 KiB the file is streamed, and cut_off still declares the full length while sending
    // half.
    DemoSite site(DemoSiteOptions{.tracks_per_page = 2, .mp3_size = 300 * 1024});
    const DemoTrack& track = site.tracks(1).front();
    const std::string target = "/" + track.media_id.str() + ".mp3";
    site.set_fault(target, Fault::cut_off);
    const auto cut = http_get(site.addresses().media_base.str() + target.substr(1));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->content_length, track.mp3_length);
    EXPECT_EQ(cut->body, site.mp3_file(track).substr(0, track.mp3_length / 2));
}

// The client is held by a hang and a 60 s delay while the site is destroyed. Both the destruction
// and the client must finish within 10 s. The client may get no response, or a head with an empty
// body.
TEST(Shutdown, ReturnsPromptlyWhileAClientWaitsOnAHangingPage) {
    auto site = std::make_unique<DemoSite>();
    site->set_fault("/DJlist/index.htm", Fault::hang);
    site->set_delay(60s);  // a long pause must not hold the shutdown either
    const std::string address = site->list_page_address(5).str();
    auto client = std::async(std::launch::async, [address] { return http_get(address, 30000); });
    // Waiting until the request is logged ensures the server already holds the client when the
    // shutdown begins.
    while (site->requests().empty()) {
        std::this_thread::sleep_for(5ms);
    }
    // The reset runs on its own thread, so a destructor that blocks fails the wait_for instead of
    // stalling the test.
    auto shutdown = std::async(std::launch::async, [&site] { site.reset(); });
    ASSERT_EQ(shutdown.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(client.wait_for(10s), std::future_status::ready);
    const auto response = client.get();
    EXPECT_TRUE(!response.has_value() || response->body.empty());
}

// The 300 ms delay applies to each response on both the author server and the catalogue server, so
// the two fetches take at least 600 ms together.
TEST(Delay, PausesEveryResponseUntilCleared) {
    DemoSite site;
    const std::string address = update_notice_address(site.addresses()).str();
    site.set_delay(300ms);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(http_get(address).has_value());
    ASSERT_TRUE(http_get(site.list_page_address(1).str()).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms);
}

// Four requests to three servers must be logged in order, with the server name, the target
// including its query, GET as the method, and times that never go backwards. clear_requests then
// empties the log.
TEST(Requests, RecordServerMethodTargetAndTimeInOrder) {
    DemoSite site;
    const SiteAddresses sites = site.addresses();
    const DemoTrack& track = site.tracks(2).front();
    ASSERT_TRUE(http_get(sites.catalogue_base.str() + "/fengGe/list_1.htm?page=1").has_value());
    ASSERT_TRUE(http_get((sites.catalogue_base + track.link).str()).has_value());
    ASSERT_TRUE(http_get((sites.media_base + track.media_id + ".mp3").str()).has_value());
    ASSERT_TRUE(http_get(update_notice_address(sites).str()).has_value());

    const std::vector<RecordedRequest> seen = site.requests();
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"catalogue", "/fengGe/list_1.htm?page=1"},
        {"catalogue", track.link.str()},
        {"media", "/" + track.media_id.str() + ".mp3"},
        {"author", "/?post=5"},
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].server, expected[i].first);
        EXPECT_EQ(seen[i].target, expected[i].second);
        EXPECT_EQ(seen[i].method, "GET");
        if (i > 0) {
            EXPECT_LE(seen[i - 1].at, seen[i].at);
        }
    }
    site.clear_requests();
    EXPECT_TRUE(site.requests().empty());
}

// 4 clients × 15 requests must give exactly 60 log entries, whatever each answer was, while the
// main thread keeps changing faults, pages and the delay and reading the log.
TEST(Requests, ManyClientsAtOnceWhileFaultsChange) {
    DemoSite site;
    const std::string address = site.list_page_address(3).str();
    constexpr int kClients = 4;
    constexpr int kEach = 15;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&address] {
            for (int i = 0; i < kEach; ++i) {
                http_get(address);
            }
        });
    }
    for (int i = 0; i < kEach; ++i) {
        // The fault alternates between not_found and none, and the delay cycles through 0, 1 and 2
        // ms.
        site.set_fault("/dasai/index.htm", i % 2 == 0 ? Fault::not_found : Fault::none);
        site.put_page("/other.htm", std::to_string(i));
        site.set_delay(std::chrono::milliseconds(i % 3));
        (void)site.requests();
    }
    for (auto& client : clients) {
        client.join();
    }
    EXPECT_EQ(site.requests().size(), static_cast<std::size_t>(kClients * kEach));
}

}  // namespace
}  // namespace vx
