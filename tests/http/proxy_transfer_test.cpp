// The program's own requests through real proxies on loopback (tinyproxy for
// HTTP, microsocks for SOCKS5): web pages and files go through the proxy the
// user chose and none around it; no_proxy is honoured; "none" ignores the
// environment; credentials work; a dead proxy says so.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "download/file_fetch.h"
#include "http/web_access.h"
#include "tests/http/lib_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/mp3_body.h"
#include "tests/support/real_proxy.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using testing::RealProxy;

class ProxyTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html>page</html>", "text/html");
        });
        server.server().Get("/track.mp3", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(test::mp3_body(20000), "audio/mpeg");
        });
        server.start();
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"http_proxy", "no_proxy"}) {
            ::unsetenv(name);
        }
    }

    // The page through `choice`: its body, and the status text.
    std::pair<std::string, std::string> page(const ProxyChoice& choice) {
        WebAccessParams params;
        params.proxy_choice = choice;
        const Text body = web_access(Text(server.url("/page")), params);
        return {body.str(), params.status_text.str()};
    }

    static ProxyChoice choice_of(const std::string& text) {
        const auto choice = parse_proxy_choice(text);
        EXPECT_TRUE(choice) << text;
        return choice.value_or(ProxyChoice{});
    }

    // Every request the server saw came from tinyproxy, which says so in Via.
    bool all_seen_through_tinyproxy() const {
        const auto seen = server.seen();
        return !seen.empty() && std::all_of(seen.begin(), seen.end(), [](const auto& request) {
            return request.headers.find("Via") != request.headers.end();
        });
    }

    test::LibServer server;
    testing::TempFolder folder;
};

TEST_F(ProxyTransferTest, PagesAndFilesGoThroughAnHttpProxyAndNoneAroundIt) {
    RealProxy proxy(RealProxy::Kind::http);
    ASSERT_TRUE(proxy.running());
    const ProxyChoice choice = choice_of(proxy.address());

    EXPECT_EQ(page(choice).first, "<html>page</html>");
    FileFetchOptions options;
    options.proxy = choice;
    const FileFetchResult fetched =
        fetch_to_file(server.url("/track.mp3"), folder.path() / "t.mp3", options);
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "t.mp3"), 20000u);

    ASSERT_EQ(server.wait_seen(2), 2u);
    EXPECT_TRUE(all_seen_through_tinyproxy());
    EXPECT_EQ(proxy.forwarded(), 2);
}

TEST_F(ProxyTransferTest, PagesAndFilesGoThroughSocks5WithCredentials) {
    RealProxy proxy(RealProxy::Kind::socks5, "bob", "p:w@d");
    ASSERT_TRUE(proxy.running());
    // The password holds what an address must escape.
    const ProxyChoice choice =
        choice_of("socks5h://bob:p%3Aw%40d@127.0.0.1:" + std::to_string(proxy.port()));

    EXPECT_EQ(page(choice).first, "<html>page</html>");
    FileFetchOptions options;
    options.proxy = choice;
    EXPECT_TRUE(fetch_to_file(server.url("/track.mp3"), folder.path() / "t.mp3", options).ok());
    ASSERT_EQ(server.wait_seen(2), 2u);
    // One connection each, both through the proxy.
    EXPECT_EQ(proxy.forwarded(), 2);

    // Without the credentials the proxy turns the request down.
    const auto refused = page(choice_of("socks5h://127.0.0.1:" + std::to_string(proxy.port())));
    EXPECT_TRUE(refused.first.empty());
    EXPECT_EQ(server.seen().size(), 2u);
}

TEST_F(ProxyTransferTest, HttpProxyCredentialsWorkAndTheirLackIsAsked) {
    RealProxy proxy(RealProxy::Kind::http, "alice", "s3cret");
    ASSERT_TRUE(proxy.running());
    EXPECT_EQ(page(choice_of(proxy.address())).first, "<html>page</html>");

    const auto asked = page(choice_of(proxy.address(false)));
    EXPECT_TRUE(asked.second.starts_with("407")) << asked.second;
    FileFetchOptions options;
    options.proxy = choice_of(proxy.address(false));
    const FileFetchResult fetched =
        fetch_to_file(server.url("/track.mp3"), folder.path() / "t.mp3", options);
    EXPECT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.status, 407);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "t.mp3"));
}

TEST_F(ProxyTransferTest, SystemFollowsTheEnvironmentAndNoneIgnoresIt) {
    RealProxy proxy(RealProxy::Kind::http);
    ASSERT_TRUE(proxy.running());
    ::setenv("http_proxy", proxy.address().c_str(), 1);

    // None: straight to the server, though the environment names a proxy.
    EXPECT_EQ(page(ProxyChoice{}).first, "<html>page</html>");
    FileFetchOptions options;
    EXPECT_TRUE(fetch_to_file(server.url("/track.mp3"), folder.path() / "a.mp3", options).ok());
    EXPECT_EQ(proxy.forwarded(), 0);

    // System: through the environment's proxy.
    EXPECT_EQ(page(choice_of("system")).first, "<html>page</html>");
    options.proxy = choice_of("system");
    EXPECT_TRUE(fetch_to_file(server.url("/track.mp3"), folder.path() / "b.mp3", options).ok());
    EXPECT_EQ(proxy.forwarded(), 2);

    // System with the server's host in no_proxy: straight again.
    ::setenv("no_proxy", "localhost,127.0.0.1", 1);
    EXPECT_EQ(page(choice_of("system")).first, "<html>page</html>");
    EXPECT_TRUE(fetch_to_file(server.url("/track.mp3"), folder.path() / "c.mp3", options).ok());
    EXPECT_EQ(proxy.forwarded(), 2);
    EXPECT_EQ(server.wait_seen(6), 6u);
}

TEST_F(ProxyTransferTest, ADeadProxyFailsAsAConnectionToIt) {
    const int dead_port = testing::free_loopback_port();
    const ProxyChoice choice = choice_of("http://127.0.0.1:" + std::to_string(dead_port));
    WebAccessParams params;
    params.proxy_choice = choice;
    EXPECT_TRUE(web_access(Text(server.url("/page")), params).empty());
    EXPECT_EQ(params.transport_code, CURLE_COULDNT_CONNECT);

    FileFetchOptions options;
    options.proxy = choice;
    const FileFetchResult fetched =
        fetch_to_file(server.url("/track.mp3"), folder.path() / "t.mp3", options);
    EXPECT_EQ(kind_of(fetched), FailureKind::no_connection);
    EXPECT_EQ(fetched.failure->curl_code, CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(server.seen().empty());
}

}  // namespace
}  // namespace vx
