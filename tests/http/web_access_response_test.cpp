// What web_access makes of responses: status, body, header block, cookies,
// redirects, charset decoding, and the numbered failures.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/web_access.h"
#include "tests/http/lib_server.h"
#include "tests/http/raw_server.h"

namespace vx {
namespace {

using test::LibServer;
using test::RawConnection;
using test::RawServer;

// "712 服务器未响应!" and the others, as the program stores them.
const Text kMessage701("701 \xBD\xE2\xCE\xF6URL\xB5\xD8\xD6\xB7\xCA\xA7\xB0\xDC!");
// The status texts the failure tests expect in status_text. Each begins with its number: 701 for a
// bad address, 711 for a failed request, 712 for no response, 713 for a failed read.
const Text kMessage711("711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!");
const Text kMessage712("712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!");
const Text kMessage713("713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!");

// A server that answers each connection with `reply` after reading the request.
RawServer::Script reply_with(std::string reply) {
    // The reply is moved into the lambda, so every connection sends the same text. A connection on
    // which nothing was read gets no answer.
    return [reply = std::move(reply)](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(reply);
        }
    };
}

// Output members preset so that a test can see which ones a call wrote.
WebAccessParams preset_params() {
    // Each output member gets a value no call would produce, so a test can tell which ones a call
    // left untouched.
    WebAccessParams params;
    params.response_headers = Text("old headers");
    params.redirect_location = Text("old location");
    params.status_text = Text("old status");
    params.response_bytes = Bytes("old bytes");
    params.cookies_returned = Text("old=1");
    return params;
}

// Checks that a failed call set status_text to message and left every other preset output exactly
// as it was.
void expect_failure_wrote_only_status(const WebAccessParams& params, const Text& message) {
    EXPECT_EQ(params.status_text, message);
    EXPECT_EQ(params.response_headers, Text("old headers"));
    EXPECT_EQ(params.redirect_location, Text("old location"));
    EXPECT_EQ(params.response_bytes, Bytes("old bytes"));
    EXPECT_EQ(params.cookies_returned, Text("old=1"));
}

// Sends `piece` `count` times, 200 ms apart (well inside a 1 s phase limit),
// for at most 12 s; false once the peer has gone. Whole header lines, since
// the transport counts header bytes a line at a time.
bool trickle(RawConnection& connection, std::string_view piece, int count) {
    // The overall limit of 12 s stops a script from outliving its test once the client has stopped
    // reading.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    for (int i = 0; i < count; ++i) {
        // The time and the send are both checked before each piece, so a failed send ends the
        // trickle at once.
        if (std::chrono::steady_clock::now() > give_up || !connection.send(piece)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

int unused_port() {
    // A server with an empty script, made only to obtain a free port number for the
    // connection-refused case.
    RawServer server([](RawConnection&) {});
    return server.port();  // closed again when the server goes
}

TEST(WebAccessResponse, StatusBodyAndHeaderBlockOfOrdinaryResponses) {
    LibServer server;
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>hello</p>", "text/html");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such page", "text/plain");
    });
    server.start();

    WebAccessParams ok;
    EXPECT_EQ(web_access(Text(server.url("/ok")), ok), Text("<p>hello</p>"));
    EXPECT_EQ(ok.status_text, Text("200 OK"));
    EXPECT_EQ(ok.response_bytes, Bytes("<p>hello</p>"));
    // The header block starts with the status line and keeps the CRLF of its last header, but not
    // the empty line that ends the head.
    EXPECT_TRUE(ok.response_headers.view().starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(ok.response_headers.view().ends_with("\r\n"));
    EXPECT_FALSE(ok.response_headers.view().ends_with("\r\n\r\n"));  // no blank line

    WebAccessParams missing;
    // A 404 is not a failure here: the body comes back as text, and status_text holds the server's
    // code and reason.
    EXPECT_EQ(web_access(Text(server.url("/missing")), missing), Text("no such page"));
    EXPECT_EQ(missing.status_text, Text("404 Not Found"));
}

// HEAD returns empty text and no bytes, yet keeps every header line. The call does not wait for
// the 50 bytes that Content-Length announces.
TEST(WebAccessResponse, HeadGivesHeadersAndNoText) {
    RawServer server(reply_with("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nX-Kind: page\r\n\r\n"));
    WebAccessParams params;
    params.method = 2;
    EXPECT_EQ(web_access(Text(server.url("/h")), params), Text());
    EXPECT_EQ(params.status_text, Text("200 OK"));
    EXPECT_EQ(params.response_headers,
              Text("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nX-Kind: page\r\n"));
    EXPECT_TRUE(params.response_bytes.empty());
}

// Only lines spelled Set-Cookie are collected, so the lower-case set-cookie line is skipped. Each
// cookie keeps its name=value part before the first semicolon, and the parts are joined with "; ".
TEST(WebAccessResponse, SetCookieLinesAreCollectedWithTheirCaseRules) {
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK",
                                                 "Set-Cookie: sid=abc; path=/\r\n"
                                                 "set-cookie: x=1\r\n"
                                                 "Set-Cookie: lang=cn\r\n",
                                                 "body")));
    WebAccessParams params;
    web_access(Text(server.url("/")), params);
    EXPECT_EQ(params.cookies_returned, Text("sid=abc; lang=cn"));
    // With no cookies given, cookies stays empty even though cookies were returned.
    EXPECT_EQ(params.cookies, Text());
}

// Returned cookies come first, then the ones sent: with a=1 sent and b=2 set, both outputs read
// "b=2; a=1". With merging off, cookies_returned holds b=2 alone and cookies keeps what was sent.
TEST(WebAccessResponse, ReturnedCookiesMergeIntoSentOnesUnlessSwitchedOff) {
    const std::string reply = test::http_reply("HTTP/1.1 200 OK", "Set-Cookie: b=2\r\n", "x");
    {
        RawServer server(reply_with(reply));
        WebAccessParams params;
        params.cookies = Text("a=1");
        web_access(Text(server.url("/")), params);
        EXPECT_EQ(params.cookies_returned, Text("b=2; a=1"));
        EXPECT_EQ(params.cookies, Text("b=2; a=1"));
    }
    {
        RawServer server(reply_with(reply));
        WebAccessParams params;
        params.cookies = Text("a=1");
        params.merge_returned_cookies = false;
        web_access(Text(server.url("/")), params);
        EXPECT_EQ(params.cookies_returned, Text("b=2"));
        EXPECT_EQ(params.cookies, Text("a=1"));
    }
}

// With redirects blocked, the 302 comes back as it is: its body, its status and its Location
// value, found whatever the header name's case. Only one connection is made.
TEST(WebAccessResponse, BlockedRedirectGivesTheLocation) {
    for (const std::string name : {"Location", "LOCATION"}) {
        RawServer server(
            reply_with(test::http_reply("HTTP/1.1 302 Found", name + ": /next\r\n", "moved")));
        WebAccessParams params;
        params.block_redirects = true;
        EXPECT_EQ(web_access(Text(server.url("/")), params), Text("moved"));
        EXPECT_EQ(params.redirect_location, Text("/next"));
        EXPECT_EQ(params.status_text, Text("302 Found"));
        EXPECT_EQ(server.connections(), 1);
    }
}

// The chain /one, /two, /three is a 302 and then a 303. The relative three?q=1 is resolved against
// /two, and each hop uses GET, never reaching the POST handler that answers "wrong method". Only
// the last response's headers are kept.
TEST(WebAccessResponse, RedirectChainIsFollowedAndOnlyTheFinalHeadersKept) {
    LibServer server;
    server.server().Get("/one", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Hop", "one");
        response.set_redirect("/two");
    });
    server.server().Post("/two", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("wrong method", "text/plain");
    });
    server.server().Get("/two", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Hop", "two");
        response.set_redirect("three?q=1", 303);
    });
    server.server().Get("/three", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("X-Hop", "three");
        response.set_content("arrived " + request.get_param_value("q"), "text/plain");
    });
    server.start();

    WebAccessParams params;
    EXPECT_EQ(web_access(Text(server.url("/one")), params), Text("arrived 1"));
    EXPECT_EQ(params.status_text, Text("200 OK"));
    const std::string headers = params.response_headers.str();
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 200 OK\r\n")) << headers;
    EXPECT_NE(headers.find("X-Hop: three\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("one"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Location"), std::string::npos) << headers;
    // wait_seen returns once three requests are logged, one per hop.
    EXPECT_EQ(server.wait_seen(3), 3u);
}

// Same site only: a hop to another port or host, at any step of the chain,
// ends the call as a failed request; hops within the site are followed.
TEST(WebAccessResponse, SameSiteOnlyRefusesEveryHopThatLeavesTheSite) {
    // The page's body is only the text a followed hop returns in the last check.
    LibServer elsewhere;
    elsewhere.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("url: musicUrl + 'elsewhere.mp3',\r\n", "text/html");
    });
    elsewhere.start();
    LibServer site;
    site.server().Get("/first", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/second");
    });
    site.server().Get("/second",
                      [&elsewhere](const httplib::Request&, httplib::Response& response) {
                          response.set_redirect(elsewhere.url("/page"));
                      });
    site.server().Get("/inside", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/arrived");
    });
    site.server().Get("/arrived", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("on the site", "text/plain");
    });
    site.start();

    // The hop off the site comes at the second step, after one hop within it. The call fails with
    // the 711 text, writes nothing else, and elsewhere never sees a request.
    WebAccessParams params = preset_params();
    params.same_site_only = true;
    EXPECT_EQ(web_access(Text(site.url("/first")), params), Text());
    expect_failure_wrote_only_status(params, kMessage711);
    EXPECT_TRUE(elsewhere.seen().empty());

    WebAccessParams inside;
    inside.same_site_only = true;
    EXPECT_EQ(web_access(Text(site.url("/inside")), inside), Text("on the site"));
    // Without the option, the hop elsewhere is followed as before.
    WebAccessParams plain;
    EXPECT_EQ(web_access(Text(site.url("/first")), plain),
              Text("url: musicUrl + 'elsewhere.mp3',\r\n"));
}

TEST(WebAccessResponse, TransportCookieStoreIsOnOnlyWhenCookiesAreGiven) {
    // A cookie set on the way through a redirect reaches the next hop only
    // through the transport's own store.
    for (const std::string sent : {"", "a=1"}) {
        // The /check handler echoes the Cookie header it received. With no cookies given, the s=9
        // set by /set is not passed on; with a=1 given, it is.
        LibServer server;
        server.server().Get("/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "s=9; path=/");
            response.set_redirect("/check");
        });
        server.server().Get(
            "/check", [](const httplib::Request& request, httplib::Response& response) {
                response.set_content(request.get_header_value("Cookie"), "text/plain");
            });
        server.start();
        WebAccessParams params;
        params.cookies = Text(sent);
        const Text seen_cookie = web_access(Text(server.url("/set")), params);
        EXPECT_EQ(seen_cookie.view().find("s=9") != std::string_view::npos, !sent.empty())
            << "cookies \"" << sent << "\" -> " << seen_cookie.str();
    }
}

// The call succeeds over TLS against the test server. The echoed target shows that path and query
// arrived intact.
TEST(WebAccessResponse, HttpsIgnoresCertificateErrors) {
    LibServer server(test::Transport::tls);
    server.server().Get("/secure",
                        [](const httplib::Request& request, httplib::Response& response) {
                            response.set_content("secret " + request.target, "text/plain");
                        });
    server.start();
    WebAccessParams params;
    EXPECT_EQ(web_access(Text(server.url("/secure?x=1")), params), Text("secret /secure?x=1"));
    EXPECT_EQ(params.status_text, Text("200 OK"));
}

TEST(WebAccessResponse, RedirectLoopEndsAsNoResponse) {
    LibServer server;
    server.server().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/loop");
    });
    server.start();
    // A redirect to itself ends, once the limit is reached, as a failure with the 712 text and no
    // other output written.
    WebAccessParams params = preset_params();
    EXPECT_EQ(web_access(Text(server.url("/loop")), params), Text());
    expect_failure_wrote_only_status(params, kMessage712);
    // The first request and ten followed redirects.
    EXPECT_EQ(server.wait_seen(11), 11u);
}

TEST(WebAccessResponse, BodyIsDecodedByItsMetaCharset) {
    // "中文" in UTF-8 and in code page 936.
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    const std::string cp936 = "\xD6\xD0\xCE\xC4";
    // 1100 spaces push the meta tag beyond the first 1024 bytes.
    const std::string padding(1100, ' ');
    struct Case {
        std::string name;
        std::string page;
        std::string expected;
    };
    // A utf-8 charset is found even in quotes, and the UTF-8 body becomes the code page 936 bytes.
    // An upper-case GB2312 goes through conversion, leaving the bytes as they were. Lower-case
    // gb2312 and gbk are taken unchanged, trailing bytes and all. An unknown name, a charset past
    // byte 1024, or one on a later line than <meta leaves the body as received.
    const Case cases[] = {
        {"utf-8 in quotes",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"utf-8\">" + utf8,
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"utf-8\">" + cp936},
        {"upper-case GB2312 goes through the converter",
         "<META content=\"text/html; charset=GB2312\">" + cp936,
         "<META content=\"text/html; charset=GB2312\">" + cp936},
        {"gb2312 is taken as it is", "<meta charset=gb2312>" + cp936 + "\xFF",
         "<meta charset=gb2312>" + cp936 + "\xFF"},
        {"gbk is taken as it is", "<meta charset=gbk>\xFF\xFE", "<meta charset=gbk>\xFF\xFE"},
        {"an unknown charset leaves the body", "<meta charset=no-such-set>" + utf8,
         "<meta charset=no-such-set>" + utf8},
        {"a charset after byte 1024 is not seen", padding + "<meta charset=utf-8>" + utf8,
         padding + "<meta charset=utf-8>" + utf8},
        {"charset on a later line than <meta", "<meta\ncharset=utf-8>" + utf8,
         "<meta\ncharset=utf-8>" + utf8},
    };
    for (const auto& c : cases) {
        RawServer server(
            reply_with(test::http_reply("HTTP/1.1 200 OK", "Content-Type: text/html\r\n", c.page)));
        WebAccessParams params;
        EXPECT_EQ(web_access(Text(server.url("/")), params), Text(c.expected)) << c.name;
        // Whatever the text became, response_bytes keeps the page exactly as it was sent.
        EXPECT_EQ(params.response_bytes, c.page) << c.name;
    }
}

TEST(WebAccessResponse, TextStopsAtAZeroByteWhileTheBytesKeepEverything) {
    // The length 12 keeps the zero byte and the five bytes after it.
    const std::string body("before\0after", 12);
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", "", body)));
    WebAccessParams params;
    // The returned text ends at the first zero byte, while response_bytes keeps all twelve bytes.
    EXPECT_EQ(web_access(Text(server.url("/")), params), Text("before"));
    EXPECT_EQ(params.response_bytes, body);
}

TEST(WebAccessResponse, ChunkedBodyIsJoined) {
    LibServer server;
    server.server().Get("/chunks", [](const httplib::Request&, httplib::Response& response) {
        // Each call writes 1000 copies of one letter, picked by offset / 1000: offset 0 gives 'a',
        // 1000 gives 'b', 2000 gives 'c'. At offset 3000 the handler finishes, and the client
        // joins the three chunks.
        response.set_chunked_content_provider(
            "text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset < 3000) {
                    const std::string piece(1000, static_cast<char>('a' + offset / 1000));
                    sink.write(piece.data(), piece.size());
                } else {
                    sink.done();
                }
                return true;
            });
    });
    server.start();
    WebAccessParams params;
    const Text text = web_access(Text(server.url("/chunks")), params);
    EXPECT_EQ(text, Text(std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c')));
    EXPECT_NE(params.response_headers.str().find("Transfer-Encoding: chunked\r\n"),
              std::string::npos);
}

TEST(WebAccessResponse, CutOffBodyComesBackWithTheStatus) {
    RawServer server([](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            // Content-Length promises 2000 bytes, but only 500 arrive before the script returns
            // and the connection goes. The call hands back those 500 as text and bytes and keeps
            // 200 OK.
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" +
                            std::string(500, 'x'));
        }
    });
    WebAccessParams params;
    EXPECT_EQ(web_access(Text(server.url("/")), params), Text(std::string(500, 'x')));
    EXPECT_EQ(params.status_text, Text("200 OK"));
    EXPECT_EQ(params.response_bytes.size(), 500u);
}

TEST(WebAccessResponse, SilentServerTimesOutWithNoResponse) {
    // The server never answers. With a 1 s timeout, the call fails with the 712 text after about a
    // second, checked between 900 ms and 2.5 s.
    RawServer server([](RawConnection& connection) { connection.wait_for_close(); });
    WebAccessParams params = preset_params();
    params.timeout_seconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(web_access(Text(server.url("/")), params), Text());
    const auto took = std::chrono::steady_clock::now() - start;
    expect_failure_wrote_only_status(params, kMessage712);
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// Every case fails before any response. Address problems, namely empty, another scheme, a port
// above 65535, or a line break, give 701 and transport_code 0. A refused connection and an
// unresolvable host give 711 with the matching libcurl code.
TEST(WebAccessResponse, FailuresBeforeAResponseWriteOnlyTheStatus) {
    struct Case {
        std::string name;
        std::string url;
        Text message;
        int transport_code;  // what the extra out field says of the cause
    };
    const Case cases[] = {
        {"empty address", "", kMessage701, 0},
        {"another scheme", "ftp://127.0.0.1/x", kMessage701, 0},
        {"bad port", "http://127.0.0.1:99999/", kMessage701, 0},
        {"line break in the address", "http://127.0.0.1/a\r\nX-Injected: 1", kMessage701, 0},
        {"connection refused", "http://127.0.0.1:" + std::to_string(unused_port()) + "/",
         kMessage711, CURLE_COULDNT_CONNECT},
        {"unresolvable host", "http://no-such-host.invalid/", kMessage711,
         CURLE_COULDNT_RESOLVE_HOST},
    };
    for (const auto& c : cases) {
        WebAccessParams params = preset_params();
        params.timeout_seconds = 2;
        // Preset to -1 so the check below shows that every case writes transport_code.
        params.transport_code = -1;
        EXPECT_EQ(web_access(Text(c.url), params), Text()) << c.name;
        expect_failure_wrote_only_status(params, c.message);
        EXPECT_EQ(params.transport_code, c.transport_code) << c.name;
    }
}

TEST(WebAccessResponse, StatusLineThatIsNotHttp1IsNoResponse) {
    // A first line that is not an HTTP/1 status line counts as no response, even when it carries a
    // status code: 712, and nothing else written.
    for (const std::string reply : {"ICY 200 OK\r\n\r\nnoise", "garbage without a status line"}) {
        RawServer server(reply_with(reply));
        WebAccessParams params = preset_params();
        params.timeout_seconds = 2;
        EXPECT_EQ(web_access(Text(server.url("/")), params), Text()) << reply;
        expect_failure_wrote_only_status(params, kMessage712);
    }
}

TEST(WebAccessResponse, LargeHeaderBlockComesBackWhole) {
    std::string lines;
    // Each filler line is about 115 bytes, and lines are added until they pass 100 KiB. The whole
    // block comes back, with the Content-Length line after the filler.
    for (int i = 0; lines.size() < 100 * 1024; ++i) {
        lines += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
    }
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", lines, "end")));
    WebAccessParams params;
    EXPECT_EQ(web_access(Text(server.url("/")), params), Text("end"));
    EXPECT_EQ(params.response_headers.str(),
              "HTTP/1.1 200 OK\r\n" + lines + "Content-Length: 3\r\n");
}

TEST(WebAccessResponse, ProcessEventsRunsWhenSupplied) {
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", "X-A: 1\r\n", "x")));
    WebAccessParams params;
    int runs = 0;
    // The counter is captured by reference, so its value is read after web_access returns.
    params.process_events = [&runs] { ++runs; };
    web_access(Text(server.url("/")), params);
    // After each of the three header lines, twice in the charset step (the
    // pattern ran, though nothing matched), and on the way out.
    EXPECT_EQ(runs, 6);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Each phase's data keeps arriving every 200 ms, under the 1 s phase limit, so only the whole-call
// deadline ends the call. Where the headers had arrived, it ends with 713 and the bytes received
// so far; where they had not, with 712 and nothing else written.
TEST(WebAccessResponse, DeadlineEndsTheCallWhateverTheServerTrickles) {
    struct Case {
        std::string name;
        RawServer::Script script;
        Text message;
        bool outputs_written;  // the headers had arrived: the bytes so far come back
    };
    const Case cases[] = {
        {"body trickles",
         [](RawConnection& connection) {
             if (!connection.read_request().empty() &&
                 connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n"
                                 "Set-Cookie: t=1\r\n\r\n")) {
                 trickle(connection, "x", 100);
             }
         },
         kMessage713, true},
        {"headers trickle",
         [](RawConnection& connection) {
             if (!connection.read_request().empty() && connection.send("HTTP/1.1 200 OK\r\n")) {
                 trickle(connection, "X-Slow: 1\r\n", 100);
             }
         },
         kMessage712, false},
        {"a redirect takes half the time, the next hop's body the rest",
         [](RawConnection& connection) {
             // Serves several requests on one connection, so the hop to /second is answered
             // whether or not the connection is reused.
             for (;;) {
                 const std::string request = connection.read_request();
                 if (request.empty()) {
                     return;
                 }
                 if (request.starts_with("GET /first ")) {
                     if (!connection.send("HTTP/1.1 302 Found\r\n") ||
                         !trickle(connection, "X-Slow: 1\r\n", 10) ||
                         !connection.send("Location: /second\r\nContent-Length: 0\r\n"
                                          "Set-Cookie: t=1\r\n\r\n")) {
                         return;
                     }
                 } else if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n"
                                             "Set-Cookie: t=1\r\n\r\n") ||
                            !trickle(connection, "x", 100)) {
                     return;
                 }
             }
         },
         kMessage713, true},
    };
    for (const auto& c : cases) {
        RawServer server(c.script);
        WebAccessParams params = preset_params();
        params.timeout_seconds = 1;  // four seconds for the whole call
        const auto start = std::chrono::steady_clock::now();
        const Text text = web_access(Text(server.url("/first")), params);
        const auto took = std::chrono::steady_clock::now() - start;
        // The call must not end before the four-second deadline, and it must end within 5.5 s.
        EXPECT_GE(took, std::chrono::milliseconds(3900)) << c.name;
        EXPECT_LT(took, std::chrono::milliseconds(5500)) << c.name;
        if (!c.outputs_written) {
            EXPECT_EQ(text, Text()) << c.name;
            expect_failure_wrote_only_status(params, c.message);
            continue;
        }
        EXPECT_EQ(params.status_text, c.message) << c.name;
        EXPECT_FALSE(params.response_bytes.empty()) << c.name;
        // Every byte kept is an 'x' from the body trickle, with no header text mixed in.
        EXPECT_EQ(params.response_bytes, std::string(params.response_bytes.size(), 'x')) << c.name;
        EXPECT_EQ(text, Text(params.response_bytes)) << c.name;
        EXPECT_TRUE(params.response_headers.view().starts_with("HTTP/1.1 200 OK\r\n")) << c.name;
        // The returned t=1 is appended directly after the preset old=1, with no separator in
        // between.
        EXPECT_EQ(params.cookies_returned, Text("old=1t=1")) << c.name;
    }
}

// The server announces and sends 80 MiB in 1 MiB chunks. The client keeps the first 64 MiB and
// stops reading, which ends the server's loop once a send fails.
TEST(WebAccessResponse, BodyIsKeptUpTo64MiB) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::size_t kSent = 80 * kMiB;
    RawServer server([](RawConnection& connection) {
        if (connection.read_request().empty() ||
            !connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSent) +
                             "\r\n\r\n")) {
            return;
        }
        const std::string chunk(kMiB, 'x');
        // The loop has no body: it sends a chunk per pass while fewer than 80 MiB have gone and
        // each send succeeds.
        for (std::size_t sent = 0; sent < kSent && connection.send(chunk); sent += kMiB) {
        }
    });
    WebAccessParams params;
    const Text text = web_access(Text(server.url("/big")), params);
    // Cut short like a broken connection: the status of the response stays.
    EXPECT_EQ(params.status_text, Text("200 OK"));
    EXPECT_EQ(params.response_bytes.size(), 64 * kMiB);
    EXPECT_EQ(text.size(), 64 * kMiB);
}

}  // namespace
}  // namespace vx
