/*
 * Tests the demo site's normal content: track pages whose script line names a media id that the
 * media server serves, the media files and their conditional answers, the author site's update
 * notice, and the catalogue's put_page and its 404s. between cuts the checked values out of bodies
 * and heads.
 */
#include <gtest/gtest.h>

#include <string>

#include "demo/demo_site.h"
#include "tests/demo/http_get.h"

namespace vx {
namespace {

using test::http_get;

// Returns the text after the first `start` up to the next `end`, or an empty string when either is
// missing. Example: between("a[b]c", "[", "]") gives "b".
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const auto from = text.find(start);
    if (from == std::string::npos) {
        return {};
    }
    const auto to = text.find(end, from + start.size());
    return to == std::string::npos ? std::string()
                                   : text.substr(from + start.size(), to - from - start.size());
}

TEST(TrackPages, ScriptLineNamesTheMediaIdThatTheMediaServerServes) {
    const DemoSite site;
    const SiteAddresses sites = site.addresses();
    // The first and last track of each of the five kinds.
    for (const int kind : {1, 2, 3, 4, 5}) {
        for (const DemoTrack& track : {site.tracks(kind).front(), site.tracks(kind).back()}) {
            const auto page = http_get((sites.catalogue_base + track.link).view());
            ASSERT_TRUE(page.has_value());
            ASSERT_EQ(page->status, 200);
            // The program's end marker stops at the carriage return.
            const std::string id = between(page->body, "url: musicUrl + '", ".mp3',\r");
            EXPECT_EQ(id, track.media_id.str());
            // The whole line, including its "\r\n", must appear. The id contains a slash, so it is
            // a path under the media base.
            EXPECT_NE(page->body.find("url: musicUrl + '" + id + ".mp3',\r\n"), std::string::npos);
            EXPECT_NE(id.find('/'), std::string::npos);

            const auto mp3 = http_get((sites.media_base + id + ".mp3").view());
            ASSERT_TRUE(mp3.has_value());
            EXPECT_EQ(mp3->status, 200);
            EXPECT_NE(mp3->head.find("Content-Type: audio/mpeg"), std::string::npos);
            EXPECT_EQ(mp3->content_length, track.mp3.size());
            EXPECT_EQ(mp3->body, track.mp3);
        }
    }
}

// Neighbouring tracks of kind 5 differ in media id and in bytes. mp3_length matches the held
// bytes, and mp3_file returns those same bytes.
TEST(TrackPages, MediaIdsAndFilesDifferFromTrackToTrack) {
    const DemoSite site;
    const auto& tracks = site.tracks(5);
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        EXPECT_NE(tracks[i].media_id, tracks[i - 1].media_id);
        EXPECT_NE(tracks[i].mp3, tracks[i - 1].mp3);
        EXPECT_EQ(tracks[i].mp3_length, tracks[i].mp3.size());
        EXPECT_EQ(site.mp3_file(tracks[i]), tracks[i].mp3);
    }
}

// At 1 MiB the track holds no bytes, yet mp3_length is the asked size. The served body must equal
// what mp3_file builds.
TEST(MediaServer, LargeFilesAreStreamedAtTheAskedSize) {
    constexpr std::size_t kSize = 1024 * 1024;
    const DemoSite site(DemoSiteOptions{.tracks_per_page = 3, .mp3_size = kSize});
    const DemoTrack& track = site.tracks(5).at(1);
    EXPECT_TRUE(track.mp3.empty());
    EXPECT_EQ(track.mp3_length, kSize);

    const auto mp3 = http_get((site.addresses().media_base + track.media_id + ".mp3").view());
    ASSERT_TRUE(mp3.has_value());
    EXPECT_EQ(mp3->content_length, track.mp3_length);
    EXPECT_EQ(mp3->body.size(), track.mp3_length);
    EXPECT_TRUE(mp3->body == site.mp3_file(track));
}

// A client that asks whether its copy is current gets a 304 and no body; a
// plain request, or one naming another copy, gets the file as before.
TEST(MediaServer, ConditionalRequestsForACurrentCopyGet304) {
    DemoSite site(DemoSiteOptions{.tracks_per_page = 3});
    const DemoTrack& track = site.tracks(5).at(0);
    const std::string address = (site.addresses().media_base + track.media_id + ".mp3").str();
    const auto plain = http_get(address);
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->status, 200);
    const std::string etag = between(plain->head, "ETag: ", "\r\n");
    const std::string date = between(plain->head, "Last-Modified: ", "\r\n");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(date.empty());
    struct Case {
        std::string lines;
        int status;
    };
    const Case cases[] = {
        {"If-None-Match: " + etag + "\r\n", 304},
        {"If-Modified-Since: " + date + "\r\n", 304},
        {"If-None-Match: \"another\"\r\n", 200},
        {"If-Modified-Since: Sun, 30 Jun 2024 08:00:00 GMT\r\n", 200},
    };
    // The log is cleared so that its entries line up with the cases.
    site.clear_requests();
    for (const auto& c : cases) {
        const auto answer = http_get(address, 5000, c.lines);
        ASSERT_TRUE(answer.has_value()) << c.lines;
        EXPECT_EQ(answer->status, c.status) << c.lines;
        // A 304 carries no body, while a 200 carries the whole file.
        EXPECT_EQ(answer->body, c.status == 304 ? "" : track.mp3) << c.lines;
    }
    const auto recorded = site.requests();
    ASSERT_EQ(recorded.size(), std::size(cases));
    // condition holds the conditional header line without its "\r\n".
    EXPECT_EQ(recorded[0].condition + "\r\n", cases[0].lines);
}

TEST(AuthorSite, UpdateNoticePublishesTheConfiguredVersion) {
    // 软件版本号：
    const std::string start =
        "<strong><span style=\"color:#E53333;\">\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE\xBA\xC5\xA3\xBA";
    const std::string end = "</span></strong> ";
    // Each version, including one with a space, must appear exactly between the markers. The
    // notice must declare gb2312 within its first 1024 bytes. The home page has no marker, so
    // between gives "" there.
    for (const char* version : {"1.0.1", "2.0.0 beta"}) {
        const DemoSite site(DemoSiteOptions{.tracks_per_page = 1, .published_version = version});
        const auto notice = http_get(update_notice_address(site.addresses()).view());
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->status, 200);
        EXPECT_EQ(between(notice->body, start, end), version);
        EXPECT_NE(notice->body.substr(0, 1024).find("charset=gb2312"), std::string::npos);

        const auto home = http_get(author_home_address(site.addresses()).view());
        ASSERT_TRUE(home.has_value());
        EXPECT_EQ(home->status, 200);
        EXPECT_EQ(between(home->body, start, end), "");
    }
}

// put_page replaces an existing target and adds a new one. The match uses the full target, query
// included. Unknown targets on each of the three servers get a 404.
TEST(CatalogueSite, PutPageReplacesOrAddsAPageAndUnknownTargetsAre404) {
    DemoSite site;
    const SiteAddresses sites = site.addresses();
    site.put_page("/DJlist/index.htm", "replaced");
    site.put_page("/extra/page.htm?x=1", "with query");
    EXPECT_EQ(http_get((sites.catalogue_base + "/DJlist/index.htm").view())->body, "replaced");
    EXPECT_EQ(http_get((sites.catalogue_base + "/extra/page.htm?x=1").view())->body, "with query");
    for (const Text& address :
         {sites.catalogue_base + "/nothing.htm", sites.catalogue_base + "/play/99999999.htm",
          sites.media_base + "2024/01/dj0.mp3", sites.author_base + "/wp-admin/"}) {
        const auto response = http_get(address.view());
        ASSERT_TRUE(response.has_value()) << address.str();
        EXPECT_EQ(response->status, 404) << address.str();
    }
}

}  // namespace
}  // namespace vx
