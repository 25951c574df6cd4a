// What web_access puts on the wire: the request line, the header text with
// its defaults and cookies, credentials, the body, and the proxy form.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/web_access.h"
#include "tests/http/lib_server.h"
#include "tests/http/raw_server.h"

namespace vx {
namespace {

using test::RawConnection;
using test::RawServer;

// The User-Agent line on its own, for checks where the other default lines are split apart, as by
// a POST's Content-Type, or where only this line's presence is tested.
constexpr std::string_view kUserAgentLine =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";
// Every default line, in the order web_access writes them after the Host line for a plain GET. The
// tests compare against this text byte for byte, so a change to the defaults or their order must
// be made here too.
constexpr std::string_view kDefaultLines =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
    "Accept: text/html, application/xhtml+xml, */*\r\n"
    "Accept-Encoding: gbk, GB2312\r\n"
    "Accept-Language: zh-cn\r\n"
    "Cache-Control: no-cache\r\n";

// Answers every connection with a small page and records what it was sent.
class RecordingServer : public RawServer {
  public:
    // The script reads one request per connection and answers it with a 200 whose body is "fine".
    // A connection on which the read comes back empty gets no reply.
    RecordingServer()
        : RawServer([](RawConnection& connection) {
              if (!connection.read_request().empty()) {
                  connection.send(test::http_reply("HTTP/1.1 200 OK", "", "fine"));
              }
          }) {}

    // The Host line expected for this server: the loopback address, a colon and the server's own
    // port, ending in CRLF.
    std::string host_line() const { return "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n"; }
};

// Keeps the request up to and including the blank line that ends its head, so later searches never
// look into the body. If no blank line is found, npos + 4 wraps round to 3 and only the first
// three characters come back.
std::string request_head(const std::string& request) {
    return request.substr(0, request.find("\r\n\r\n") + 4);
}

// The address holds a space, a query and a fragment. Only the space is escaped, as %20, while ?x=1
// and #top stay in the request line. Nothing but Host and the default lines is sent, and the head
// closes with the empty line.
TEST(WebAccessRequest, DefaultGetSendsExactlyTheDefaultHeaderLines) {
    RecordingServer server;
    WebAccessParams params;
    EXPECT_EQ(web_access(Text(server.url("/list/a b?x=1#top")), params), Text("fine"));
    // status_text holds the code and reason only, without the protocol name.
    EXPECT_EQ(params.status_text, Text("200 OK"));
    EXPECT_EQ(server.first_request(), "GET /list/a%20b?x=1#top HTTP/1.1\r\n" + server.host_line() +
                                          std::string(kDefaultLines) + "\r\n");
}

// The request target follows how the address is split after host:port. An empty path goes out as
// /, and each case uses a fresh server, so first_request is the one request that case sent.
TEST(WebAccessRequest, ObjectNameFollowsTheAddressParser) {
    struct Case {
        std::string path;
        std::string request_line;
    };
    const Case cases[] = {
        {"", "GET / HTTP/1.1"},
        {"?x=1", "GET / HTTP/1.1"},  // no path: the query is dropped
        {"/p?x=1", "GET /p?x=1 HTTP/1.1"},
        {"/a/../b/./c", "GET /a/../b/./c HTTP/1.1"},  // sent as given, not normalised
    };
    for (const auto& c : cases) {
        RecordingServer server;
        WebAccessParams params;
        web_access(Text(server.url(c.path)), params);
        const std::string request = server.first_request();
        // Only the request line is compared, up to its first CRLF.
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.request_line) << c.path;
    }
}

// Numbers 0 to 6 each map to their own verb. The numbers outside that range tried here, 8 and -1,
// fall back to GET.
TEST(WebAccessRequest, MethodNumbersPickTheVerb) {
    const std::pair<int, std::string> cases[] = {
        {0, "GET"},    {1, "POST"},  {2, "HEAD"}, {3, "PUT"},  {4, "OPTIONS"},
        {5, "DELETE"}, {6, "TRACE"}, {8, "GET"},  {-1, "GET"},
    };
    for (const auto& [method, verb] : cases) {
        RecordingServer server;
        WebAccessParams params;
        params.method = method;
        web_access(Text(server.url("/m")), params);
        // Compares the verb, a space, the path and the space before the version, which is
        // verb.size() + 4 characters: seven for "GET /m ".
        EXPECT_EQ(server.first_request().substr(0, verb.size() + 4), verb + " /m ") << method;
    }
}

TEST(WebAccessRequest, PostAddsTheFormContentTypeUnlessOneIsGiven) {
    {
        // With a body and no Content-Type given, the form type is placed among the defaults, after
        // Accept-Language and before Cache-Control. Content-Length 3 counts the bytes of a=1,
        // which follow the blank line.
        RecordingServer server;
        WebAccessParams params;
        params.method = 1;
        params.body_text = Text("a=1");
        web_access(Text(server.url("/form")), params);
        EXPECT_EQ(server.first_request(), "POST /form HTTP/1.1\r\n" + server.host_line() +
                                              std::string(kUserAgentLine) +
                                              "Accept: text/html, application/xhtml+xml, */*\r\n"
                                              "Accept-Encoding: gbk, GB2312\r\n"
                                              "Accept-Language: zh-cn\r\n"
                                              "Content-Type: application/x-www-form-urlencoded\r\n"
                                              "Cache-Control: no-cache\r\n"
                                              "Content-Length: 3\r\n\r\na=1");
    }
    {
        // The search ignores letter case, so no second Content-Type; the name
        // is normalised.
        RecordingServer server;
        WebAccessParams params;
        params.method = 1;
        // Lower case checks two things at once: the search for an existing Content-Type ignores
        // case, and the name is rewritten as Content-Type on the wire.
        params.extra_headers = Text("content-type: text/plain");
        params.body_text = Text("a=1");
        web_access(Text(server.url("/form")), params);
        const std::string head = request_head(server.first_request());
        EXPECT_NE(head.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << head;
        // No form type may appear anywhere in the head once a Content-Type was given.
        EXPECT_EQ(head.find("x-www-form-urlencoded"), std::string::npos) << head;
    }
}

// When both bodies are set, body_bytes goes out, zero byte included, and Content-Length counts its
// three bytes rather than the text's.
TEST(WebAccessRequest, BodyBytesWinOverBodyText) {
    RecordingServer server;
    WebAccessParams params;
    params.method = 1;
    params.body_text = Text("a=1");
    // The length 3 is passed so that the zero byte in the middle is part of the body.
    params.body_bytes = Bytes("x\0y", 3);
    web_access(Text(server.url("/b")), params);
    const std::string request = server.first_request();
    // The body ends the request, so its last three characters are exactly the bytes sent.
    EXPECT_EQ(request.substr(request.size() - 3), std::string("x\0y", 3));
    EXPECT_NE(request.find("Content-Length: 3\r\n"), std::string::npos);
}

TEST(WebAccessRequest, ExtraHeadersAreNormalisedAndKeepAliveRemoved) {
    struct Case {
        std::string extra;
        std::string expected_lines;  // what stands before the default lines
        bool add_defaults;
    };
    // Each dash-separated word of a header name gets a capital first letter. A Connection:
    // keep-alive line is dropped, while Connection: close is kept. The given lines stand before
    // the defaults, and each ends in CRLF even when the text gave none.
    const Case cases[] = {
        {"x-my-header: 1\r\nreferer: http://a.example/",
         "X-My-Header: 1\r\nReferer: http://a.example/\r\n", true},
        {"Connection: keep-alive\r\nX-A: 1", "X-A: 1\r\n", true},
        {"Connection: close\r\nX-A: 1", "Connection: close\r\nX-A: 1\r\n", true},
        // An Accept line without a space after its colon does not count as one.
        {"Accept:text/plain", "Accept:text/plain\r\n", true},
    };
    for (const auto& c : cases) {
        RecordingServer server;
        WebAccessParams params;
        params.extra_headers = Text(c.extra);
        web_access(Text(server.url("/h")), params);
        const std::string head = request_head(server.first_request());
        // Takes everything after the Host line. Only its start is compared, so the default lines
        // that follow the given ones are not checked here.
        const std::string after_host =
            head.substr(head.find(server.host_line()) + server.host_line().size());
        EXPECT_EQ(after_host.substr(0, c.expected_lines.size()), c.expected_lines) << c.extra;
    }
}

// With defaults and normalising both off, the single given line goes out exactly as written after
// Host. No default line is sent and no name is rewritten.
TEST(WebAccessRequest, WithoutDefaultsOnlyTheGivenLinesGoOut) {
    RecordingServer server;
    WebAccessParams params;
    params.add_default_headers = false;
    params.normalize_headers = false;
    params.extra_headers = Text("X-Only: 1");
    web_access(Text(server.url("/h")), params);
    EXPECT_EQ(server.first_request(),
              "GET /h HTTP/1.1\r\n" + server.host_line() + "X-Only: 1\r\n\r\n");
}

// Bare pairs and a text that already starts with "Cookie:" both give one Cookie line. When the
// extra header text carries its own Cookie line, that line is sent and the cookies field is not.
TEST(WebAccessRequest, CookiesAreSentInTheirThreeForms) {
    struct Case {
        std::string cookies;
        std::string extra;
        std::string expected_cookie_line;
    };
    const Case cases[] = {
        {"a=1; b=2", "", "Cookie: a=1; b=2\r\n"},
        {"Cookie: a=1", "", "Cookie: a=1\r\n"},
        {"a=1", "Cookie: x=9", "Cookie: x=9\r\n"},  // the header text's own line wins
    };
    for (const auto& c : cases) {
        RecordingServer server;
        WebAccessParams params;
        params.cookies = Text(c.cookies);
        if (!c.extra.empty()) {
            params.extra_headers = Text(c.extra);
        }
        web_access(Text(server.url("/c")), params);
        const std::string head = request_head(server.first_request());
        EXPECT_NE(head.find("\r\n" + c.expected_cookie_line), std::string::npos) << head;
        // find and rfind land on the same position only when "Cookie:" occurs once, or not at all.
        // Together with the check above, that means exactly one Cookie line.
        EXPECT_EQ(head.find("Cookie:"), head.rfind("Cookie:")) << "one Cookie line only\n" << head;
    }
}

// An Authorization line goes out only when both name and password are set and the name is not
// empty. A missing password, a missing name or an empty name gives none.
TEST(WebAccessRequest, BasicCredentialsOnlyWithNameAndPassword) {
    struct Case {
        // Optional members: nullopt leaves a credential unset, which is a different case from an
        // empty Text.
        std::optional<Text> user;
        std::optional<Text> password;
        std::string expected;  // the Authorization line, or empty for none
    };
    const Case cases[] = {
        {Text("ann"), Text("pw"), "Authorization: Basic YW5uOnB3\r\n"},
        {Text("ann"), std::nullopt, ""},
        {std::nullopt, Text("pw"), ""},
        {Text(""), Text("pw"), ""},
    };
    for (const auto& c : cases) {
        RecordingServer server;
        WebAccessParams params;
        params.user_name = c.user;
        params.password = c.password;
        web_access(Text(server.url("/auth")), params);
        const std::string head = request_head(server.first_request());
        if (c.expected.empty()) {
            EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
        } else {
            EXPECT_NE(head.find("\r\n" + c.expected), std::string::npos) << head;
        }
    }
}

// Through a plain proxy, the request line carries the whole address, and Host names the target
// rather than the proxy. Both Basic lines are sent, the proxy's and the server's, and no
// Proxy-Connection line is added.
TEST(WebAccessRequest, ProxyReceivesTheAbsoluteFormWithItsCredentials) {
    RecordingServer proxy;
    WebAccessParams params;
    params.proxy = Text("127.0.0.1:" + std::to_string(proxy.port()));
    params.proxy_user_name = Text("pu");
    params.proxy_password = Text("pp");
    params.user_name = Text("ann");
    params.password = Text("pw");
    // The reply comes from the recording proxy, so the target host needs no server of its own.
    EXPECT_EQ(web_access(Text("http://catalogue.example/list?p=2"), params), Text("fine"));
    const std::string head = request_head(proxy.first_request());
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET http://catalogue.example/list?p=2 HTTP/1.1");
    EXPECT_NE(head.find("\r\nHost: catalogue.example\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nProxy-Authorization: Basic cHU6cHA=\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAuthorization: Basic YW5uOnB3\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Proxy-Connection"), std::string::npos) << head;
}

// For https, the proxy first receives a CONNECT to the host at port 443, carrying the proxy
// credentials. Its 403 ends the call with empty text and the 711 status text.
TEST(WebAccessRequest, SecureRequestTunnelsThroughTheProxy) {
    // A proxy that refuses every CONNECT with 403 and an empty body.
    RawServer proxy([](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 403 Forbidden", "", ""));
        }
    });
    WebAccessParams params;
    params.proxy = Text("127.0.0.1:" + std::to_string(proxy.port()));
    params.proxy_user_name = Text("pu");
    params.proxy_password = Text("pp");
    EXPECT_EQ(web_access(Text("https://catalogue.example/list"), params), Text());
    // The tunnel was refused, so nothing was sent to the server.
    EXPECT_EQ(params.status_text, Text("711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!"));
    const std::string head = request_head(proxy.first_request());
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "CONNECT catalogue.example:443 HTTP/1.1");
    EXPECT_NE(head.find("\r\nProxy-Authorization: Basic cHU6cHA=\r\n"), std::string::npos) << head;
}

// On the hop to another port, the given cookies, the extra lines and the first host's cookie all
// stay behind, while the default lines still go out. Back on the first port, the given cookie and
// extra line return alongside that host's own s=9, but not the b=7 the other host set.
TEST(WebAccessRequest, CookiesAndExtraLinesStayWithTheFirstHost) {
    // first /start -> other /away -> first /back; a different port is another host.
    std::atomic<int> first_port{0};
    // Each script needs the other server's port, which exists only once both servers are built.
    // Atomics let the server threads read the ports after they are stored below.
    std::atomic<int> other_port{0};
    const auto redirect_to = [](const std::atomic<int>& port, std::string_view path,
                                std::string_view cookie) {
        return test::http_reply("HTTP/1.1 302 Found",
                                "Location: http://127.0.0.1:" + std::to_string(port.load()) +
                                    std::string(path) + "\r\nSet-Cookie: " + std::string(cookie) +
                                    "\r\nConnection: close\r\n",
                                "");
    };
    RawServer first([&](RawConnection& connection) {
        const std::string request = connection.read_request();
        // Only /start redirects. Any other request, which here is /back, gets the final "home"
        // page.
        if (request.starts_with("GET /start ")) {
            connection.send(redirect_to(other_port, "/away", "s=9; path=/"));
        } else if (!request.empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "Connection: close\r\n", "home"));
        }
    });
    RawServer other([&](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(redirect_to(first_port, "/back", "b=7; path=/"));
        }
    });
    // Stored before web_access runs, so every redirect the scripts build carries a real port.
    first_port = first.port();
    other_port = other.port();

    WebAccessParams params;
    params.cookies = Text("a=1");
    params.extra_headers = Text("X-Secret: 1");
    EXPECT_EQ(web_access(Text(first.url("/start")), params), Text("home"));

    const std::string away = request_head(other.first_request());
    EXPECT_TRUE(away.starts_with("GET /away HTTP/1.1\r\n")) << away;
    EXPECT_NE(away.find(kUserAgentLine), std::string::npos) << away;
    EXPECT_EQ(away.find("Cookie"), std::string::npos) << away;
    EXPECT_EQ(away.find("a=1"), std::string::npos) << away;
    EXPECT_EQ(away.find("X-Secret"), std::string::npos) << away;

    const auto requests = first.requests();
    // The first server sees exactly two requests, /start and then /back.
    ASSERT_EQ(requests.size(), 2u);
    const std::string back = request_head(requests[1]);
    EXPECT_TRUE(back.starts_with("GET /back HTTP/1.1\r\n")) << back;
    EXPECT_NE(back.find("\r\nCookie: a=1\r\n"), std::string::npos) << back;
    EXPECT_NE(back.find("\r\nX-Secret: 1\r\n"), std::string::npos) << back;
    EXPECT_NE(back.find("s=9"), std::string::npos) << "the first host's own cookie\n" << back;
    EXPECT_EQ(back.find("b=7"), std::string::npos) << "the other host's cookie\n" << back;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Three calls that share one KeptConnections reach the server over a single connection. The
// script's loop answers one request after another until the client closes that connection.
TEST(WebAccessConnections, KeptConnectionsServeManyCallsOverOneConnection) {
    std::atomic<int> answered{0};
    RawServer server([&answered](RawConnection& connection) {
        // Keeps serving on the same connection until the read comes back empty.
        while (!connection.read_request().empty()) {
            // Counted before the reply goes out: once the client has read it,
            // it may look at the count at once.
            ++answered;
            connection.send(test::http_reply("HTTP/1.1 200 OK", "", "page"));
        }
    });
    {
        // The block ends, destroying kept, before the connection and answer counts below are read.
        KeptConnections kept;
        for (int call = 0; call < 3; ++call) {
            WebAccessParams params;
            params.connections = &kept;
            EXPECT_EQ(web_access(Text(server.url("/p")), params), Text("page")) << call;
        }
    }
    // One connection for all three calls shows that the second and third calls took up the kept
    // one.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(answered.load(), 3);
}

// Lanes on several threads: each call holds its connection alone, and a
// later call of any lane takes up one that is free.
TEST(WebAccessConnections, CallsSideBySideReuseConnectionsWithoutSharingOne) {
    // Four lanes of six calls each, 24 calls in all.
    constexpr int kLanes = 4;
    constexpr int kCallsPerLane = 6;
    test::LibServer server;
    std::mutex ports_lock;
    std::set<int> client_ports;
    // Records the client port of each request. Each port stands for one client connection, so the
    // set's size counts the connections used.
    server.server().Get("/p", [&](const httplib::Request& request, httplib::Response& response) {
        {
            const std::lock_guard lock(ports_lock);
            client_ports.insert(request.remote_port);
        }
        response.set_content("page", "text/html");
    });
    // Lets one connection carry up to all 24 requests, so the server does not end a kept
    // connection while lanes still want it.
    server.server().set_keep_alive_max_count(kLanes * kCallsPerLane);
    server.start();
    KeptConnections kept;
    std::atomic<int> right{0};
    {
        // jthreads join when the vector is destroyed at the block's end, so every lane has
        // finished before right is read.
        std::vector<std::jthread> lanes;
        for (int lane = 0; lane < kLanes; ++lane) {
            lanes.emplace_back([&] {
                for (int call = 0; call < kCallsPerLane; ++call) {
                    WebAccessParams params;
                    params.connections = &kept;
                    // All lanes pass the same kept object to web_access at the same time.
                    right += web_access(Text(server.url("/p")), params) == Text("page") ? 1 : 0;
                }
            });
        }
    }
    EXPECT_EQ(right.load(), kLanes * kCallsPerLane);
    const std::lock_guard lock(ports_lock);
    // No more connections than lanes: with at most four calls in flight, freed connections are
    // taken up rather than new ones opened.
    EXPECT_LE(client_ports.size(), static_cast<std::size_t>(kLanes));
}

// Without a connections object, each call opens its own connection, even though the server's loop
// would serve more requests over one.
TEST(WebAccessConnections, WithoutKeptConnectionsEachCallHasItsOwn) {
    RawServer server([](RawConnection& connection) {
        while (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "", "page"));
        }
    });
    for (int call = 0; call < 2; ++call) {
        // The overload without params.
        EXPECT_EQ(web_access(Text(server.url("/p"))), Text("page")) << call;
    }
    EXPECT_EQ(server.connections(), 2);
}

}  // namespace
}  // namespace vx
