/*
 * Tests the demo site's media answers over HTTP: byte ranges, If-Range validators, ETag stability,
 * bodies and pages cut on their first request, and the slowdowns of a far network. Each test
 * builds its own DemoSite, fetches through http_get, and checks status, headers and body against
 * the site's own mp3_file or against a second fetch. Some tests also read the site's request log
 * or its counters of media bytes and connections. MediaRanges runs each of its range tests twice,
 * with mp3_size 0 and with 300 KiB, so that held and streamed files must give the same answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "demo/demo_site.h"
#include "tests/demo/http_get.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::http_get;
using test::RawResponse;

std::string header(const RawResponse& response, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    const auto at = ("\r\n" + response.head).find(key);
    if (at == std::string::npos) {
        return "<none>";
    }
    const auto from = at + key.size() - 2;
    return response.head.substr(from, response.head.find("\r\n", from) - from);
}

// Media base + media id + ".mp3". No slash is added here, so the base must end in one.
std::string media_address(const DemoSite& site, const DemoTrack& track) {
    return (site.addresses().media_base + track.media_id + ".mp3").str();
}

// Small held files and large streamed ones answer ranges alike.
class MediaRanges : public ::testing::TestWithParam<std::size_t> {
  protected:
    // The initialisers run in declaration order. track_ refers into site_, and file_ and address_
    // are derived from track_, so site_ must stay declared first.
    MediaRanges()
        : site_(DemoSiteOptions{.tracks_per_page = 2, .mp3_size = GetParam()}),
          track_(site_.tracks(1).front()),
          file_(site_.mp3_file(track_)),
          address_(media_address(site_, track_)) {}

    // Waits up to 5 s. When no response is parsed, the test gets a failure and an empty
    // RawResponse, so the later checks fail on it instead of reading an empty optional.
    RawResponse get(const std::string& header_lines = {}) const {
        const auto response = http_get(address_, 5000, header_lines);
        EXPECT_TRUE(response.has_value());
        return response.value_or(RawResponse{});
    }

    DemoSite site_;
    // Points into site_'s track list and is valid only while site_ lives.
    const DemoTrack& track_;
    const Bytes file_;
    const std::string address_;
};

// Example with 307200 bytes: start is 102400, Content-Range is "bytes 102400-307199/307200", and
// Content-Length is 204800. The validators and the type must match those of the whole answer.
TEST_P(MediaRanges, OpenRangeGivesTheRestWithItsHeaders) {
    const std::size_t size = file_.size();
    const std::size_t start = size / 3;
    const RawResponse whole = get();
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, file_);
    EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");

    const RawResponse part = get("Range: bytes=" + std::to_string(start) + "-\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(header(part, "Content-Range"), "bytes " + std::to_string(start) + "-" +
                                                 std::to_string(size - 1) + "/" +
                                                 std::to_string(size));
    EXPECT_EQ(part.content_length, size - start);
    EXPECT_TRUE(part.body == file_.substr(start));
    EXPECT_EQ(header(part, "ETag"), header(whole, "ETag"));
    EXPECT_EQ(header(part, "Last-Modified"), header(whole, "Last-Modified"));
    EXPECT_EQ(header(part, "Content-Type"), "audio/mpeg");

    // The log holds exactly these two requests. Range is stored as the header's value, and it is
    // empty for the plain request.
    const auto seen = site_.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].range, "");
    EXPECT_EQ(seen[1].range, "bytes=" + std::to_string(start) + "-");
}

// Only the current strong ETag or the exact Last-Modified value gives the range. Another tag, the
// weak form of the current tag, or another date gives the whole file as a 200 with no
// Content-Range.
TEST_P(MediaRanges, IfRangeServesTheRangeOnlyForTheCurrentFile) {
    const RawResponse first = get();
    const std::string etag = header(first, "ETag");
    const std::string date = header(first, "Last-Modified");
    // The tag must be a quoted strong tag, so that "W/" + etag is its weak form.
    ASSERT_EQ(etag.front(), '"');
    ASSERT_NE(date, "<none>");

    for (const std::string& validator : {etag, date}) {
        const RawResponse part = get("Range: bytes=10-\r\nIf-Range: " + validator + "\r\n");
        EXPECT_EQ(part.status, 206) << validator;
        EXPECT_TRUE(part.body == file_.substr(10)) << validator;
    }
    for (const std::string& stale : {std::string("\"another-file\""), "W/" + etag,
                                     std::string("Tue, 02 Jul 2024 08:00:00 GMT")}) {
        const RawResponse whole = get("Range: bytes=10-\r\nIf-Range: " + stale + "\r\n");
        EXPECT_EQ(whole.status, 200) << stale;
        EXPECT_EQ(header(whole, "Content-Range"), "<none>") << stale;
        EXPECT_TRUE(whole.body == file_) << stale;
    }
}

TEST_P(MediaRanges, StartAtOrPastTheEndIsUnsatisfiable) {
    const std::string size = std::to_string(file_.size());
    for (const std::string& start : {size, std::to_string(file_.size() + 5000)}) {
        const RawResponse refused = get("Range: bytes=" + start + "-\r\n");
        EXPECT_EQ(refused.status, 416) << start;
        EXPECT_EQ(header(refused, "Content-Range"), "bytes */" + size) << start;
        EXPECT_TRUE(refused.body.empty());
    }
}

// The name function turns parameters 0 and 300 KiB into the suffixes "held" and "streamed".
INSTANTIATE_TEST_SUITE_P(HeldAndStreamed, MediaRanges,
                         ::testing::Values(std::size_t{0}, std::size_t{300 * 1024}),
                         [](const auto& info) {
                             return info.param == 0 ? std::string("held") : "streamed";
                         });

// Two sites built from the same options give the same tag for the same track. Another track, or
// the same track at 60 KiB instead of 50 KiB, gives a different tag.
TEST(MediaValidators, EtagIsStablePerFileAndDiffersBetweenFiles) {
    const DemoSiteOptions options{.tracks_per_page = 2, .mp3_size = 50 * 1024};
    const DemoSite site(options);
    const DemoSite again(options);
    const auto etag_of = [](const DemoSite& from, const DemoTrack& track) {
        const auto response = http_get(media_address(from, track));
        return response ? header(*response, "ETag") : "<failed>";
    };
    const std::string first = etag_of(site, site.tracks(2).front());
    EXPECT_EQ(first.front(), '"');
    EXPECT_EQ(etag_of(site, site.tracks(2).front()), first);
    EXPECT_EQ(etag_of(again, again.tracks(2).front()), first);
    EXPECT_NE(etag_of(site, site.tracks(2).back()), first);

    const DemoSite larger(DemoSiteOptions{.tracks_per_page = 2, .mp3_size = 60 * 1024});
    EXPECT_NE(etag_of(larger, larger.tracks(2).front()), first);
}

// The first answer declares the full length but sends only half the file. A range from the
// received size then brings the rest as a 206, and a third request brings the whole file. With
// 204800 bytes the server sends 102400 + 102400 + 204800 = 409600 bytes, which is 2 × size.
TEST(CutOnce, EveryMediaBodyIsCutHalfwayOnItsFirstRequestOnly) {
    const DemoSite site(
        DemoSiteOptions{.tracks_per_page = 2, .mp3_size = 200 * 1024, .cut_media_once = true});
    const DemoTrack& track = site.tracks(3).front();
    const Bytes file = site.mp3_file(track);
    const std::string address = media_address(site, track);

    const auto cut = http_get(address);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->content_length, file.size());
    EXPECT_TRUE(cut->body == file.substr(0, file.size() / 2));

    const auto rest =
        http_get(address, 5000, "Range: bytes=" + std::to_string(cut->body.size()) + "-\r\n");
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->status, 206);
    EXPECT_TRUE(cut->body + rest->body == file);

    const auto whole = http_get(address);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->body == file);
    EXPECT_EQ(site.media_bytes_sent(), 2 * file.size());

    // Another file's first answer, here a range, is cut halfway in turn.
    const DemoTrack& other = site.tracks(3).back();
    // The cut applies to the other file's first answer even though it is a range: the declared
    // length is mp3_length - 1000 and the body is half of that.
    const auto cut_range = http_get(media_address(site, other), 5000, "Range: bytes=1000-\r\n");
    ASSERT_TRUE(cut_range.has_value());
    EXPECT_EQ(cut_range->status, 206);
    EXPECT_EQ(cut_range->content_length, other.mp3_length - 1000);
    EXPECT_EQ(cut_range->body.size(), (other.mp3_length - 1000) / 2);
}

TEST(CutOnce, AChosenPageIsCutOnceAndOthersAreNot) {
    DemoSite site;
    const std::string chosen = site.list_page_address(1).str();
    const std::string other = site.list_page_address(2).str();
    const auto path = chosen.substr(chosen.find('/', 7));
    site.set_fault(path, Fault::cut_once);

    const auto cut = http_get(chosen);
    const auto whole = http_get(chosen);
    const auto untouched = http_get(other);
    ASSERT_TRUE(cut && whole && untouched);
    ASSERT_GT(whole->body.size(), 1u);
    EXPECT_EQ(cut->content_length, whole->body.size());
    EXPECT_EQ(cut->body, whole->body.substr(0, whole->body.size() / 2));
    EXPECT_EQ(untouched->body.size(), untouched->content_length);
}

// Far-network figures are lower bounds only: a loaded machine may be slower.
TEST(FarNetwork, ANewConnectionWaitsTwoRoundTrips) {
    // Each new connection waits two 150 ms round trips, so each fetch takes at least 300 ms. Only
    // the second fetch reaches the media server, which makes the connection count 1.
    const DemoSite site(DemoSiteOptions{.round_trip = 150ms});
    for (const std::string& address :
         {site.list_page_address(1).str(), media_address(site, site.tracks(1).front())}) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(http_get(address).has_value());
        EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << address;
    }
    EXPECT_EQ(site.media_connections(), 1u);
}

TEST(FarNetwork, MediaBodiesKeepToThePace) {
    constexpr std::size_t kPace = 500 * 1024;
    // A single 100 KiB track, so the body alone sets the time.
    const DemoSite site(
        DemoSiteOptions{.tracks_per_page = 1, .mp3_size = 100 * 1024, .media_pace = kPace});
    const DemoTrack& track = site.tracks(4).front();
    const auto started = std::chrono::steady_clock::now();
    const auto paced = http_get(media_address(site, track));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(paced.has_value());
    EXPECT_TRUE(paced->body == site.mp3_file(track));
    EXPECT_GE(took, 200ms);  // 100 KiB at 500 KiB/s
}

}  // namespace
}  // namespace vx
