/*
 * Tests the update check against servers on loopback. published_version cuts the version text
 * between two markers of the author's page, and check_for_update fetches "/?post=5" from the
 * author base and compares the result with kProgramVersion. When the versions differ, it shows a
 * message and opens the author's home page through the seam, then returns exit code 0. AuthorSite
 * serves one fixed status and page from an httplib server on its own thread and records each
 * request target; RawServer scripts replies byte by byte to test timing. Each server lives for one
 * case and stops when it goes out of scope.
 */
#include "app/startup/version_check.h"

#include "app/core/program_version.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "tests/app/startup/startup_fakes.h"
#include "tests/http/raw_server.h"

namespace vx {
namespace {

// Held as strings so pages can be built with +.
const std::string kStart(kVersionStartMarker);
const std::string kEnd(kVersionEndMarker);

// Only the text between the markers varies between cases.
std::string notice_page(const std::string& version) {
    // "软件更新" in the title, as the author's page is Chinese throughout.
    return "<html><head><title>\xC8\xED\xBC\xFE\xB8\xFC\xD0\xC2</title></head><body><p>" + kStart +
           version + kEnd + "</p></body></html>";
}

// published_version keeps exactly what lies between the first start marker and the next full end
// marker, spaces included. A missing marker, or an end marker found only before the start, gives
// nullopt.
TEST(PublishedVersion, CutBetweenTheMarkers) {
    struct Case {
        const char* what;
        std::string page;
        std::optional<Text> expected;
    };
    const Case cases[] = {
        {"plain", notice_page("1.0.1"), Text("1.0.1")},
        {"a space before the end marker stays", notice_page("1.0.1 "), Text("1.0.1 ")},
        {"nothing between the markers", notice_page(""), Text("")},
        {"first of two", notice_page("2.0") + notice_page("3.0"), Text("2.0")},
        {"no start marker", "<p>1.0.1" + kEnd + "</p>", std::nullopt},
        {"no end marker", "<p>" + kStart + "1.0.1</p>", std::nullopt},
        {"end marker without its space", "<p>" + kStart + "1.0.1</span></strong></p>",
         std::nullopt},
        {"end marker only before the start", kEnd + kStart + "1.0.1", std::nullopt},
        {"empty page", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(published_version(c.page), c.expected) << c.what;
    }
}

// The author's site on loopback: "/?post=5" answers with the given status and page.
class AuthorSite {
  public:
    AuthorSite(int status, std::string page) : status_(status), page_(std::move(page)) {
        server_.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
            }
            response.status = status_;
            response.set_content(page_, "text/html");
        });
        // A failed bind gives a non-positive port, and the wait below is then skipped.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Stopping a server that has not begun to listen would leave it listening.
        while (port_ > 0 && !server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // stop must come before join, since the listen thread returns only once the server is stopped.
    ~AuthorSite() {
        server_.stop();
        thread_.join();
    }

    Text base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Copies under the lock, because the handler appends from the server's thread.
    std::vector<std::string> targets() const {
        const std::lock_guard lock(mutex_);
        return targets_;
    }

  private:
    const int status_;
    const std::string page_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
};

TEST(CheckForUpdate, AgainstTheAuthorsPage) {
    // The caption "信息：" and the message "版本已经更新！正在跳转最新地址！",
    // byte for byte in code page 936.
    const std::string update_message =
        "message \xD0\xC5\xCF\xA2\xA3\xBA|"
        "\xB0\xE6\xB1\xBE\xD2\xD1\xBE\xAD\xB8\xFC\xD0\xC2\xA3\xA1"
        "\xD5\xFD\xD4\xDA\xCC\xF8\xD7\xAA\xD7\xEE\xD0\xC2\xB5\xD8\xD6\xB7\xA3\xA1";
    struct Case {
        const char* what;
        int status;
        std::string page;
        // Only another version ends the program, with exit code 0 after the
        // message and the home page.
        UpdateCheckResult::Told told;
    };
    using Told = UpdateCheckResult::Told;
    // Appending ".1" or a space to the current version, or leaving it empty, makes another
    // version. A 404 or 500 gives unread even when the body names one.
    const std::string current(kProgramVersion);
    const Case cases[] = {
        {"same version", 200, notice_page(current), Told::same_version},
        {"another version", 200, notice_page(current + ".1"), Told::other_version},
        {"space before the end marker", 200, notice_page(current + " "), Told::other_version},
        {"empty version between markers", 200, notice_page(""), Told::other_version},
        {"page without markers", 200, "<html><body>maintenance</body></html>", Told::no_version},
        {"not found, whatever the body says", 404, notice_page("9.9"), Told::unread},
        {"server error", 500, notice_page("9.9"), Told::unread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AuthorSite site(c.status, c.page);
        SiteAddresses sites;
        sites.author_base = site.base();
        testing::RecordingSeam seam;

        const UpdateCheckResult result = check_for_update(sites, seam.seam(), {});

        // Exactly one request per check, always to this target.
        EXPECT_EQ(site.targets(), std::vector<std::string>{"/?post=5"});
        EXPECT_EQ(result.told, c.told);
        if (c.told == Told::other_version) {
            EXPECT_EQ(result.exit_code, 0);
            // The message comes first, then the opening of the base plus "/", and the order is
            // checked.
            EXPECT_EQ(seam.events, (std::vector<std::string>{update_message,
                                                             "open " + site.base().str() + "/"}));
        } else {
            EXPECT_EQ(result.exit_code, std::nullopt);
            EXPECT_TRUE(seam.events.empty());
        }
    }
}

TEST(CheckForUpdate, NoServerTellsNothing) {
    std::string base;
    {
        // The server is gone before the check, so the request cannot be sent and the kind is
        // send_failed.
        AuthorSite gone(200, notice_page("1.0.2"));
        base = gone.base().str();
    }
    SiteAddresses sites;
    sites.author_base = base;
    testing::RecordingSeam seam;
    const UpdateCheckResult result = check_for_update(sites, seam.seam(), {});
    EXPECT_EQ(result.exit_code, std::nullopt);
    EXPECT_EQ(result.told, UpdateCheckResult::Told::unread);
    EXPECT_EQ(result.call.kind, WebAccessOutcome::Kind::send_failed);
    EXPECT_TRUE(seam.events.empty());
}

// Sends `bytes` one at a time, a little apart, until the client goes away.
void trickle(test::RawConnection& connection, const std::string& bytes) {
    for (const char byte : bytes) {
        // A failed send means the client has closed, so trickling stops.
        if (!connection.send(std::string_view(&byte, 1))) {
            return;
        }
        // One byte every 300 ms keeps the connection busy long past the check's eight seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    connection.wait_for_close();
}

// Whatever the author's site does, the check ends well before a user gives up
// on the window, and a site that does not answer in time tells nothing.
TEST(CheckForUpdate, ASiteThatDoesNotAnswerInTimeTellsNothing) {
    // Generous against the check's own eight seconds, and far below the half
    // minute (silence) or two minutes (trickle) of the client's defaults.
    constexpr auto kBound = std::chrono::seconds(15);
    const std::string newer_page = notice_page("1.0.2");
    const std::string reply = test::http_reply("HTTP/1.1 200 OK", "", newer_page);
    struct Case {
        const char* what;
        test::RawServer::Script script;
    };
    const Case cases[] = {
        {"silent after the request",
         [](test::RawConnection& c) {
             c.read_request();
             c.wait_for_close();
         }},
        {"trickling its status line and headers",
         [reply](test::RawConnection& c) {
             c.read_request();
             trickle(c, reply);
         }},
        {"trickling its body",
         [reply, header_end = reply.find("\r\n\r\n") + 4](test::RawConnection& c) {
             c.read_request();
             c.send(std::string_view(reply).substr(0, header_end));
             trickle(c, reply.substr(header_end));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RawServer site(c.script);
        SiteAddresses sites;
        sites.author_base = "http://127.0.0.1:" + std::to_string(site.port());
        testing::RecordingSeam seam;

        // steady_clock, so the measured time does not move with changes to the wall clock.
        const auto started = std::chrono::steady_clock::now();
        const UpdateCheckResult result = check_for_update(sites, seam.seam(), {});
        const auto took = std::chrono::steady_clock::now() - started;

        EXPECT_LT(took, kBound);
        EXPECT_EQ(result.told, UpdateCheckResult::Told::unread);
        EXPECT_EQ(result.exit_code, std::nullopt);
        EXPECT_TRUE(seam.events.empty());
    }
}

// The demo's author site, which the demo program starts against.
TEST(CheckForUpdate, AgainstTheDemoAuthorSite) {
    const std::string current(kProgramVersion);
    // The demo publishes either the current version or one that differs, and only the latter ends
    // the program.
    for (const std::string& published : {current, current + ".1"}) {
        SCOPED_TRACE(published);
        DemoSiteOptions options;
        options.published_version = published;
        const DemoSite site(options);
        testing::RecordingSeam seam;

        const auto exit_code = check_for_update(site.addresses(), seam.seam(), {}).exit_code;

        if (published == current) {
            EXPECT_EQ(exit_code, std::nullopt);
            EXPECT_TRUE(seam.events.empty());
        } else {
            EXPECT_EQ(exit_code, 0);
            // ASSERT before events[1] is indexed.
            ASSERT_EQ(seam.events.size(), 2u);
            EXPECT_EQ(seam.events[1], "open " + author_home_address(site.addresses()).str());
        }
    }
}

}  // namespace
}  // namespace vx
