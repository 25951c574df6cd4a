// The plain file fetch: its request form, the rename into place on success,
// every failure leaving the target as it was and saying what kind it was, the
// resume from the part file, the limits and the lock.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/file_fetch.h"
#include "download/part_file.h"
#include "tests/download/control_fixture.h"
#include "tests/http/raw_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using test::mp3_body;
using test::RawConnection;
using test::RawServer;

// Each test gets its own temporary folder. The only file meant to stay there is target(). The part
// and control files live beside it as ".track.mp3.part" and ".track.mp3.control", which the later
// tests create and inspect by those names.
class FileFetch : public ::testing::Test {
  protected:
    // With an empty folder path, target() would become the relative "track.mp3" in the working
    // directory. Stopping here keeps every fetch inside the temporary folder.
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }

    std::filesystem::path target() const { return folder_ / "track.mp3"; }

    // Truncates and writes in binary mode, so the planted file holds exactly the given bytes. The
    // failure tests use it to check that the old target survives byte for byte.
    void write_existing(const std::string& content) const {
        std::ofstream(target(), std::ios::binary) << content;
    }

    // When the target is missing, the stream yields nothing, so this returns an empty string
    // rather than throwing.
    std::string read_target() const {
        std::ifstream in(target(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // The folder holds the target only (or nothing), never a leftover.
    void expect_no_leftovers() const {
        // The iterator also lists dot-files, so a hidden part or control file left after a
        // finished fetch fails here and is named in the message.
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            EXPECT_EQ(entry.path(), target()) << "leftover " << entry.path();
        }
    }

    // temp_ must stay declared before folder_. Members are initialized in declaration order, and
    // folder_ reads temp_.path().
    testing::TempFolder temp_;
    const std::filesystem::path folder_ = temp_.path();
};

// The reply is moved into the lambda, so every connection sends the same bytes. An empty read
// means the client sent no request, and then nothing is sent.
RawServer::Script reply_with(std::string reply) {
    return [reply = std::move(reply)](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(reply);
        }
    };
}

// The older file must be replaced, not appended to. The exact request is also pinned: HTTP/1.0,
// the space escaped as %20, Host with the port, three fixed headers and a blank line. There is no
// Range line, because nothing was kept.
TEST_F(FileFetch, SavesTheBodyUnderTheTargetWithTheOldRequestForm) {
    const std::string body = mp3_body(2000);
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", "", body)));
    write_existing("an older file");
    const FileFetchResult result = fetch_to_file(server.url("/media/7 a.mp3"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.bytes, body.size());
    EXPECT_EQ(read_target(), body);
    expect_no_leftovers();
    // The file has the permissions any new file gets here.
    std::ofstream(folder_ / "plain") << "x";
    EXPECT_EQ(std::filesystem::status(target()).permissions(),
              std::filesystem::status(folder_ / "plain").permissions());
    std::filesystem::remove(folder_ / "plain");
    EXPECT_EQ(server.first_request(),
              "GET /media/7%20a.mp3 HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                  "Accept: */*\r\n"
                  "Pragma: no-cache\r\n\r\n");
}

// An HTTP/1.0 reply with no Content-Length ends only when the server closes. The 70000-byte body
// must arrive whole all the same.
TEST_F(FileFetch, BodyWithoutLengthEndsAtClose) {
    const std::string body = mp3_body(70000);
    RawServer server(reply_with("HTTP/1.0 200 OK\r\n\r\n" + body));
    const FileFetchResult result = fetch_to_file(server.url("/x"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read_target(), body);
}

// Each case plants "the old file", runs one fetch and checks four things: the status, the failure
// kind, whether it counts as transient, and that the old file and an otherwise empty folder
// remain.
TEST_F(FileFetch, FailuresLeaveTheTargetAndNoTemporaryFileAndSayWhatKind) {
    // The server is destroyed when the lambda returns, so its port is expected to refuse the later
    // connection.
    const int refused_port = [] {
        RawServer closed([](RawConnection&) {});
        return closed.port();
    }();
    // Holds the connection without reading or replying until the client gives up. Only the idle
    // limit can end such a fetch.
    const auto silent = [](RawConnection& connection) { connection.wait_for_close(); };
    // Reads the request and returns, which closes the connection with no reply at all.
    const auto hang_up = [](RawConnection& connection) { connection.read_request(); };
    struct Case {
        std::string name;
        RawServer::Script script;
        std::string address;  // empty: the server's; "-": the empty address
        // Zero where no HTTP status line was ever received.
        long status;
        std::optional<FailureKind> failure;
        // Expected value of result.transient(). For example, 404 and 403 are final, while 500, 408
        // and 429 may succeed on a later try.
        bool transient;
    };
    const Case cases[] = {
        {"not found", reply_with(test::http_reply("HTTP/1.1 404 Not Found", "", "no such track")),
         "", 404, FailureKind::http_status, false},
        {"forbidden", reply_with(test::http_reply("HTTP/1.1 403 Forbidden", "", "")), "", 403,
         FailureKind::http_status, false},
        {"server error", reply_with(test::http_reply("HTTP/1.1 500 Oops", "", "")), "", 500,
         FailureKind::http_status, true},
        {"request timeout", reply_with(test::http_reply("HTTP/1.1 408 Timeout", "", "")), "", 408,
         FailureKind::http_status, true},
        {"too many requests", reply_with(test::http_reply("HTTP/1.1 429 Slow down", "", "")), "",
         429, FailureKind::http_status, true},
        {"cut-off body",
         reply_with("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + mp3_body(500)), "", 200,
         FailureKind::cut_off, true},
        {"empty body over an existing file",
         reply_with(test::http_reply("HTTP/1.1 200 OK", "", "")), "", 200, FailureKind::empty_body,
         false},
        {"part of the body, unasked",
         reply_with(test::http_reply("HTTP/1.1 206 Partial Content",
                                     "Content-Range: bytes 0-9/20\r\n", std::string(10, 'x'))),
         "", 206, FailureKind::incomplete_answer, true},
        {"not HTTP at all", reply_with("garbage"), "", 0, FailureKind::connection_reset, true},
        {"closed without a reply", hang_up, "", 0, FailureKind::connection_reset, true},
        {"silence", silent, "", 0, FailureKind::timed_out, true},
        {"empty address", silent, "-", 0, FailureKind::bad_address, false},
        {"line break in the address", silent, "http://127.0.0.1/a\r\nX-Injected: 1", 0,
         FailureKind::bad_address, false},
        {"connection refused", silent, "http://127.0.0.1:" + std::to_string(refused_port) + "/x", 0,
         FailureKind::no_connection, true},
    };
    // Half a second keeps the "silence" cases short. Without it they would wait for the default
    // idle limit.
    FileFetchOptions options;
    options.idle_limit = std::chrono::milliseconds(500);
    for (const auto& c : cases) {
        write_existing("the old file");
        RawServer server(c.script);
        // An empty address field maps to the server's own URL, "-" to the empty string, and
        // anything else is used as written. So the line-break case sends a URL that carries CRLF.
        const std::string address =
            c.address.empty() ? server.url("/t.mp3") : (c.address == "-" ? "" : c.address);
        const FileFetchResult result = fetch_to_file(address, target(), options);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(kind_of(result), c.failure) << c.name;
        EXPECT_EQ(result.transient(), c.transient) << c.name;
        EXPECT_EQ(read_target(), "the old file") << c.name;
        expect_no_leftovers();
    }
}

// A 206 nobody asked for counts when it carries the whole body, and its total
// is the one Content-Range names.
TEST_F(FileFetch, UnaskedPartialAnswerHoldingTheWholeBodyIsSaved) {
    // Content-Range "bytes 0-999/1000" covers the whole body: it starts at 0, and 999 - 0 + 1 =
    // 1000 equals the total. The 206 is therefore accepted, and total is taken from the figure
    // after the slash.
    const std::string body = mp3_body(1000);
    RawServer server(reply_with(test::http_reply("HTTP/1.1 206 Partial Content",
                                                 "Content-Range: bytes 0-999/1000\r\n", body)));
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.total, 1000u);
    EXPECT_EQ(read_target(), body);
    expect_no_leftovers();
}

TEST_F(FileFetch, FailureWithoutAnExistingFileCreatesNone) {
    // No target existed before, so a failure must leave not even an empty target, part or control
    // file.
    RawServer server(reply_with(test::http_reply("HTTP/1.1 404 Not Found", "", "missing")));
    EXPECT_FALSE(fetch_to_file(server.url("/t.mp3"), target()).ok());
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(FileFetch, MissingFolderIsAReportedFailure) {
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", "", "x")));
    // The parent folder does not exist, so no file can be opened there. That is reported as
    // write_failed, not as a network failure.
    const FileFetchResult result =
        fetch_to_file(server.url("/t.mp3"), folder_ / "no-such-folder" / "t.mp3");
    EXPECT_EQ(kind_of(result), FailureKind::write_failed);
    // Each of these paths lacks a usable file name (empty, root, parent, current), so they count
    // as no target rather than a write failure.
    for (const auto* no_name : {"", "/", "..", "music/."}) {
        EXPECT_EQ(kind_of(fetch_to_file(server.url("/t.mp3"), no_name)), FailureKind::no_target)
            << no_name;
    }
    // Zero connections across all five calls means both the folder check and the name check run
    // before any request is sent.
    EXPECT_EQ(server.connections(), 0);
}

// The window words a failure from what the system said, so the errno of a
// failed file step and curl's code of a failed transfer travel as values.
TEST_F(FileFetch, FailuresCarryTheErrnoOrTheCurlCode) {
    // Same trick as in the failure table: the port of a server that no longer exists.
    const int refused_port = [] {
        RawServer closed([](RawConnection&) {});
        return closed.port();
    }();
    RawServer server(reply_with(test::http_reply("HTTP/1.1 200 OK", "", mp3_body(1000))));
    const FileFetchResult refused =
        fetch_to_file("http://127.0.0.1:" + std::to_string(refused_port) + "/x", target());
    // A refused connection carries curl's code and no errno. Only one of the two fields is set.
    EXPECT_EQ(refused.failure->curl_code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(refused.failure->system_error, 0);

    // A missing folder is the reverse case: errno ENOENT and no curl code.
    const FileFetchResult no_folder =
        fetch_to_file(server.url("/t.mp3"), folder_ / "no-such-folder" / "t.mp3");
    EXPECT_EQ(no_folder.failure->system_error, ENOENT);
    EXPECT_EQ(no_folder.failure->curl_code, 0);

    // A folder where the track would go: the body arrives, the move fails.
    std::filesystem::create_directory(target());
    // The file inside makes the directory non-empty, so the final rename cannot replace it. Its
    // survival is checked through is_directory afterwards.
    std::ofstream(target() / "inside") << "kept";
    const FileFetchResult folder_in_the_way = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_EQ(kind_of(folder_in_the_way), FailureKind::write_failed);
    EXPECT_EQ(folder_in_the_way.failure->system_error, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(target()));

    // A separate target, because track.mp3 is now a directory. A reply-less close maps to
    // CURLE_GOT_NOTHING, which is reported as connection_reset.
    RawServer nothing([](RawConnection& connection) { connection.read_request(); });
    const FileFetchResult hung_up = fetch_to_file(nothing.url("/t.mp3"), folder_ / "b.mp3");
    EXPECT_EQ(kind_of(hung_up), FailureKind::connection_reset);
    EXPECT_EQ(hung_up.failure->curl_code, CURLE_GOT_NOTHING);
}

TEST_F(FileFetch, RedirectIsFollowedToTheFile) {
    // One server answers both requests. The request line tells the first GET of /old from the
    // redirected GET of /new on a later connection.
    RawServer server([](RawConnection& connection) {
        const std::string request = connection.read_request();
        if (request.starts_with("GET /old ")) {
            connection.send(test::http_reply("HTTP/1.1 302 Found", "Location: /new\r\n", "moved"));
        } else if (!request.empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "", mp3_body(1000)));
        }
    });
    const FileFetchResult result = fetch_to_file(server.url("/old"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read_target(), mp3_body(1000));
}

// Downloads follow redirects to other hosts (media sites use CDNs), but only
// over http and https: nothing else is ever read into a track.
TEST_F(FileFetch, RedirectsLeadToOtherHostsOverHttpOnly) {
    // The second argument of mp3_body gives a body distinct from the default one, so the final
    // check proves the bytes came from this server.
    RawServer cdn(reply_with(test::http_reply("HTTP/1.1 200 OK", "", mp3_body(1000, 1))));
    const std::string cdn_address = cdn.url("/t.mp3");
    // Each Location points at a non-HTTP scheme. The fetch must refuse to follow it, report
    // bad_address, and leave no file at all, not even a part file.
    for (const std::string elsewhere : {"file:///etc/hostname", "ftp://127.0.0.1:1/t.mp3",
                                        "gopher://127.0.0.1:1/t", "dict://127.0.0.1:1/t"}) {
        RawServer server(reply_with(
            test::http_reply("HTTP/1.1 302 Found", "Location: " + elsewhere + "\r\n", "moved")));
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
        EXPECT_FALSE(result.ok()) << elsewhere;
        EXPECT_EQ(kind_of(result), FailureKind::bad_address) << elsewhere;
        EXPECT_TRUE(std::filesystem::is_empty(folder_)) << elsewhere;
    }
    // The redirect target is a different server on another port, so following to another host over
    // http is allowed.
    RawServer server(reply_with(
        test::http_reply("HTTP/1.1 302 Found", "Location: " + cdn_address + "\r\n", "moved")));
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read_target(), mp3_body(1000, 1));
}

// The shared 1000-byte body for the resume tests. Its variant 7 differs from new_body and good, so
// the content checks can tell where each byte came from.
const std::string kBody = mp3_body(1000, 7);

// The first 400 bytes of kBody, announced as 1000, then the connection closes.
std::string cut_off_reply(std::string_view validator_lines) {
    // validator_lines must end each header with CRLF. The reply promises 1000 bytes, but the
    // script then ends after 400, so the client sees a cut-off body.
    return "HTTP/1.1 200 OK\r\n" + std::string(validator_lines) + "Content-Length: 1000\r\n\r\n" +
           kBody.substr(0, 400);
}

// The exact request the fetch sends for /t.mp3. extra_lines goes just before the closing blank
// line, for example "Range: bytes=400-\r\nIf-Range: \"v1\"\r\n".
std::string request_form(int port, std::string_view extra_lines) {
    return "GET /t.mp3 HTTP/1.0\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(port) +
           "\r\n"
           "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
           "Accept: */*\r\n"
           "Pragma: no-cache\r\n" +
           std::string(extra_lines) + "\r\n";
}

// A first run is cut off; a second fetch_to_file call, as a new run of the
// program would make, finds the part file and asks for the rest.
TEST_F(FileFetch, NextRunResumesWhatTheLastOneReceived) {
    // A replacement body of a different length (700 bytes). Received counts and progress totals
    // then show whether the old 400 bytes were dropped.
    const std::string new_body = mp3_body(700, 2);
    const std::string rest = kBody.substr(400);
    // later_replies answer the second and third requests in order. requests counts all requests,
    // the cut-off one included.
    struct Case {
        std::string name;
        std::string validator_lines;  // of the first, cut-off response
        std::vector<std::string> later_replies;
        std::string if_range;  // empty: the second request has no Range
        std::string expected;
        bool resumed;
        int requests;
    };
    // Across the cases, a strong ETag is used as If-Range. A weak ETag gives way to Last-Modified.
    // A 416, or a 206 at another offset or with another total, discards the kept bytes and sends a
    // third request without Range. With no validator, nothing is kept.
    const Case cases[] = {
        {"206 from the kept offset: appended",
         "ETag: \"v1\"\r\n",
         {test::http_reply("HTTP/1.1 206 Partial Content",
                           "ETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n", rest)},
         "\"v1\"",
         kBody,
         true,
         2},
        {"Last-Modified when there is no strong ETag",
         "ETag: W/\"weak\"\r\nLast-Modified: Tue, 01 Apr 2025 10:00:00 GMT\r\n",
         {test::http_reply("HTTP/1.1 206 Partial Content",
                           "Last-Modified: Tue, 01 Apr 2025 10:00:00 GMT\r\n"
                           "Content-Range: bytes 400-999/*\r\n",
                           rest)},
         "Tue, 01 Apr 2025 10:00:00 GMT",
         kBody,
         true,
         2},
        {"If-Range no longer matches: 200 with a new body starts over",
         "ETag: \"v1\"\r\n",
         {test::http_reply("HTTP/1.1 200 OK", "ETag: \"v2\"\r\n", new_body)},
         "\"v1\"",
         new_body,
         false,
         2},
        {"416: emptied, then the whole body without Range",
         "ETag: \"v1\"\r\n",
         {test::http_reply("HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */300\r\n",
                           "no such range"),
          test::http_reply("HTTP/1.1 200 OK", "", new_body)},
         "\"v1\"",
         new_body,
         false,
         3},
        {"206 from another offset: started over",
         "ETag: \"v1\"\r\n",
         {test::http_reply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-999/1000\r\n",
                           kBody),
          test::http_reply("HTTP/1.1 200 OK", "", kBody)},
         "\"v1\"",
         kBody,
         false,
         3},
        {"206 with another total: started over",
         "ETag: \"v1\"\r\n",
         {test::http_reply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/2000\r\n",
                           rest),
          test::http_reply("HTTP/1.1 200 OK", "", new_body)},
         "\"v1\"",
         new_body,
         false,
         3},
        {"no validator in the first response: nothing kept, no Range",
         "",
         {test::http_reply("HTTP/1.1 200 OK", "", kBody)},
         "",
         kBody,
         false,
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> replies{cut_off_reply(c.validator_lines)};
        replies.insert(replies.end(), c.later_replies.begin(), c.later_replies.end());
        // Requests from both fetch calls go to this one server, which answers them with the
        // replies in order.
        RawServer server(test::replies_in_turn(replies));
        const FileFetchResult first = fetch_to_file(server.url("/t.mp3"), target());
        // The first run must stop as cut_off with no target. It keeps 400 bytes only when the
        // first response carried a validator the resume can use.
        ASSERT_EQ(kind_of(first), FailureKind::cut_off) << c.name;
        EXPECT_FALSE(std::filesystem::exists(target())) << c.name;
        EXPECT_EQ(first.received, c.if_range.empty() ? 0u : 400u) << c.name;

        std::vector<FetchProgress> progress;
        FileFetchOptions options;
        // Every progress report is recorded, so the first and last ones can be checked against the
        // kept offset and the final size.
        options.on_progress = [&progress](const FetchProgress& p) { progress.push_back(p); };
        const FileFetchResult second = fetch_to_file(server.url("/t.mp3"), target(), options);
        EXPECT_TRUE(second.ok()) << c.name;
        EXPECT_EQ(read_target(), c.expected) << c.name;
        EXPECT_EQ(second.resumed, c.resumed) << c.name;
        EXPECT_EQ(second.received, c.expected.size()) << c.name;
        // bytes counts what this run transferred: 1000 - 400 = 600 when appended, the whole body
        // otherwise. received counts what the target finally holds.
        EXPECT_EQ(second.bytes, c.resumed ? 600u : c.expected.size()) << c.name;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.requests)) << c.name;
        // With a validator, the second request asks from byte 400, quoting that validator in
        // If-Range.
        const std::string resume_lines =
            c.if_range.empty() ? "" : "Range: bytes=400-\r\nIf-Range: " + c.if_range + "\r\n";
        EXPECT_EQ(requests[0], request_form(server.port(), "")) << c.name;
        EXPECT_EQ(requests[1], request_form(server.port(), resume_lines)) << c.name;
        // After a discard, the extra request repeats the plain form, with no Range.
        if (c.requests == 3) {
            EXPECT_EQ(requests[2], request_form(server.port(), "")) << c.name;
        }
        ASSERT_FALSE(progress.empty()) << c.name;
        // A resumed run starts its progress at the 400 kept bytes, not at zero. Its last report
        // must agree with the finished size.
        EXPECT_EQ(progress.front().received, c.resumed ? 400u : 0u) << c.name;
        EXPECT_EQ(progress.back().received, c.expected.size()) << c.name;
        EXPECT_EQ(progress.back().total, c.expected.size()) << c.name;
        expect_no_leftovers();
        // Removing the target empties the folder for the next case. Part and control files must
        // already be gone, as checked just above.
        std::filesystem::remove(target());
    }
}

// Only the track replaces a track: a piece of it, a page or a cut body fails
// with its reason, and neither the good file in place nor the bytes kept for a
// resume change.
TEST_F(FileFetch, WhatIsNotTheTrackReplacesNothing) {
    const std::string good = mp3_body(1000, 9);
    // The leading CRLF and spaces check that the sniffing skips blank bytes before the markup.
    const std::string page = "\r\n  <!DOCTYPE html><html><body>Service unavailable</body></html>";
    // The first bytes are examined only up to some length. Padding with 2000 bytes lets a case put
    // text first and more data after that length.
    const std::string noise = mp3_body(2000, 3);  // longer than the look at the first bytes
    const std::string binary = "Content-Type: application/octet-stream\r\n";
    const std::string jpeg =
        std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(3000, '\x11');
    struct Case {
        std::string name;
        std::string reply;
        bool resuming;  // 400 bytes with a control file are kept, so the request asks from there
        std::optional<FailureKind> failure;
        bool transient;
    };
    // The table shows the split. Text under a textual or audio label, or with no label, is a
    // permanent web_page failure. Text or a non-audio image under application/octet-stream is
    // not_audio and transient. A 206 that does not give exactly the whole body, or the asked-for
    // rest, is incomplete_answer.
    const Case cases[] = {
        {"206 at offset 0, not the whole body",
         test::http_reply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-499/1000\r\n",
                          noise.substr(0, 500)),
         false, FailureKind::incomplete_answer, true},
        {"206 at offset 500",
         test::http_reply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 500-999/102400\r\n",
                          noise.substr(0, 500)),
         false, FailureKind::incomplete_answer, true},
        {"206 with the wrong total",
         test::http_reply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-999/999\r\n",
                          noise.substr(0, 1000)),
         false, FailureKind::incomplete_answer, true},
        {"200 HTML page sent as audio",
         test::http_reply("HTTP/1.1 200 OK", "Content-Type: audio/mpeg\r\n", page), false,
         FailureKind::web_page, false},
        {"200 HTML page after the look's length",
         test::http_reply("HTTP/1.1 200 OK", "", "<?xml version=\"1.0\"?>" + noise), false,
         FailureKind::web_page, false},
        {"text/plain body",
         test::http_reply("HTTP/1.1 200 OK", "Content-Type: text/plain; charset=gbk\r\n", noise),
         false, FailureKind::web_page, false},
        // Text under a binary label, and binary that is not audio: tried again later.
        {"cache error page",
         test::http_reply("HTTP/1.1 200 OK", binary,
                          "<!-- cache error --><html><body>502 Bad Gateway</body></html>"),
         false, FailureKind::not_audio, true},
        {"login page after blanks",
         test::http_reply("HTTP/1.1 200 OK", binary, "  <head><title>Login</title></head>"), false,
         FailureKind::not_audio, true},
        {"limiter's JSON",
         test::http_reply("HTTP/1.1 200 OK", binary, "{\"error\":\"rate limited\"}"), false,
         FailureKind::not_audio, true},
        {"a line of text", test::http_reply("HTTP/1.1 200 OK", binary, "Try again later.\n"), false,
         FailureKind::not_audio, true},
        {"a JPEG image", test::http_reply("HTTP/1.1 200 OK", binary, jpeg), false,
         FailureKind::not_audio, true},
        {"cut body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + noise.substr(0, 400),
         false, FailureKind::cut_off, true},
        {"resume answered with a whole HTML page",
         test::http_reply("HTTP/1.1 200 OK", "ETag: \"v2\"\r\n", page), true, FailureKind::web_page,
         false},
        {"resume answered with a text range",
         test::http_reply("HTTP/1.1 206 Partial Content",
                          "Content-Type: text/html\r\nContent-Range: bytes 400-999/1000\r\n",
                          noise.substr(0, 600)),
         true, FailureKind::web_page, false},
    };
    // The hidden part file beside the target. Every case except the resuming ones must end without
    // it.
    const std::filesystem::path part = folder_ / ".track.mp3.part";
    for (const auto& c : cases) {
        write_existing(good);
        RawServer server(test::replies_in_turn({c.reply}));
        if (c.resuming) {
            // 400 genuine bytes of kBody plus a control file vouching for range 0-400 of a
            // 1000-byte total with validator "v1". Together they make the fetch ask from byte 400.
            std::ofstream(part, std::ios::binary) << kBody.substr(0, 400);
            ASSERT_TRUE(
                testing::leave_control(target(), server.url("/t.mp3"), "\"v1\"", 1000, {{0, 400}}));
        }
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
        EXPECT_EQ(kind_of(result), c.failure) << c.name;
        EXPECT_EQ(result.transient(), c.transient) << c.name;
        // Whatever the reply was, the good file planted before the fetch is still in place,
        // unchanged.
        EXPECT_EQ(read_target(), good) << c.name;
        if (c.resuming) {
            // A rejected reply to a resume must leave the kept 400 bytes as they were. They are
            // neither truncated nor extended with the page.
            std::ifstream kept(part, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kBody.substr(0, 400))
                << c.name;
            EXPECT_NE(server.first_request().find("Range: bytes=400-"), std::string::npos)
                << c.name;
        } else {
            // Without a resume, a rejected body never creates a part file.
            EXPECT_FALSE(std::filesystem::exists(part)) << c.name;
        }
        // Both side files are removed so each case starts from only the planted good file.
        std::filesystem::remove(part);
        std::filesystem::remove(folder_ / ".track.mp3.control");
    }
}

// A body that came whole on one connection before its size was known, and was
// not moved into place: asked from its end, with If-Range, and a 416 says
// there is nothing more.
TEST_F(FileFetch, PartFileHoldingTheWholeBodyIsMovedIntoPlaceOn416) {
    RawServer server(test::replies_in_turn({test::http_reply(
        "HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */1000\r\n", "")}));
    // The part file already holds all 1000 bytes. The control file vouches for them but leaves the
    // total unknown.
    std::ofstream(folder_ / ".track.mp3.part", std::ios::binary) << kBody;
    ASSERT_TRUE(testing::leave_control(target(), server.url("/t.mp3"), "\"v1\"", std::nullopt,
                                       {{0, 1000}}));
    // A single request is enough: the 416 names a total of 1000, which equals what is kept, so the
    // part file becomes the target.
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read_target(), kBody);
    EXPECT_EQ(server.requests().size(), 1u);
    expect_no_leftovers();
}

TEST_F(FileFetch, PartFileWithoutAControlFileIsNotTrusted) {
    // Without a control file these bytes are ignored. The request carries no Range, and the part
    // file is replaced by the new body.
    std::ofstream(folder_ / ".track.mp3.part", std::ios::binary) << "stale bytes of unknown origin";
    RawServer server(test::replies_in_turn({test::http_reply("HTTP/1.1 200 OK", "", kBody)}));
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.resumed);
    EXPECT_EQ(read_target(), kBody);
    EXPECT_EQ(server.first_request(), request_form(server.port(), ""));
    expect_no_leftovers();
}

// Only what a control file of this row's address vouches for is resumed, and
// no more than it vouches for; anything else, an earlier version's side file
// included, starts the body over and leaves no hidden file behind.
TEST_F(FileFetch, ResumesOnlyWhatTheControlFileVouchesFor) {
    // The opening of a control file's text, used to hand-write one that stops after its total
    // line.
    const std::string head = "vellumix-control 1\nasked ";
    struct Case {
        const char* what;
        // Plants the case's side files, given the address the fetch will use.
        std::function<void(const std::string& address)> leave;
        bool resumed;
    };
    const Case cases[] = {
        {"a control file of this address",
         [&](const std::string& address) {
             ASSERT_TRUE(testing::leave_control(target(), address, "\"v1\"", 1000, {{0, 400}}));
         },
         true},
        {"no control file", [](const std::string&) {}, false},
        {"an earlier version's validators",
         [&](const std::string&) {
             std::ofstream(folder_ / ".track.mp3.validators") << "total 1000\nif-range \"v1\"\n";
         },
         false},
        {"an earlier version's range map",
         [&](const std::string&) {
             std::ofstream(folder_ / ".track.mp3.ranges")
                 << "vellumix-range-map 1\ntotal 1000\nvalidator \"v1\"\nrange 0 400\nend\n";
         },
         false},
        {"a control file cut while written",
         [&](const std::string& address) {
             // Names the address twice and gives a validator and a total, then stops. Such a file
             // is not trusted.
             std::ofstream(folder_ / ".track.mp3.control")
                 << head + address + "\nreached " + address + "\nvalidator \"v1\"\ntotal 1000\n";
         },
         false},
        {"a control file of another address",
         [&](const std::string& address) {
             // The "?2" makes the recorded address differ from the one fetched, so the vouched
             // bytes belong to another row.
             ASSERT_TRUE(
                 testing::leave_control(target(), address + "?2", "\"v1\"", 1000, {{0, 400}}));
         },
         false},
        {"a control file that claims more than the part file holds",
         [&](const std::string& address) {
             // Vouches for 800 bytes while the part file holds only 600, so none of it is trusted.
             ASSERT_TRUE(testing::leave_control(target(), address, "\"v1\"", 1000, {{0, 800}}));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // When a resume is expected, the server sends only bytes 400-999 as a 206. Otherwise it
        // sends the whole body as a 200. The Range check below catches a fetch that asks for the
        // wrong thing.
        const std::string reply =
            c.resumed ? test::http_reply("HTTP/1.1 206 Partial Content",
                                         "ETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n",
                                         kBody.substr(400))
                      : test::http_reply("HTTP/1.1 200 OK", "ETag: \"v1\"\r\n", kBody);
        RawServer server(test::replies_in_turn({reply}));
        // Bytes past what a control file vouches for came after its last save.
        std::ofstream(folder_ / ".track.mp3.part", std::ios::binary) << kBody.substr(0, 600);
        c.leave(server.url("/t.mp3"));
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.resumed, c.resumed);
        EXPECT_EQ(read_target(), kBody);
        // A Range asking from byte 400 appears exactly in the cases expected to resume.
        EXPECT_EQ(server.first_request().find("Range: bytes=400-") != std::string::npos, c.resumed);
        expect_no_leftovers();
        std::filesystem::remove(target());
    }
}

// The bytes of a try that failed stay for the next one, whatever ended it;
// an error page never reaches the part file.
TEST_F(FileFetch, FailedTryKeepsTheReceivedBytes) {
    struct Case {
        std::string name;
        std::string second_reply;
        FileFetchOptions options;
        std::optional<FailureKind> failure;
    };
    // 2^62 bytes of free space is far beyond any test machine, so the floor always trips.
    FileFetchOptions floor_too_high;
    floor_too_high.min_free_bytes = std::uint64_t{1} << 62;
    // Each case follows a first run that kept 400 bytes. The 503 and the disk floor add nothing.
    // The second cut-off adds bytes 400-499, which makes 500.
    const Case cases[] = {
        {"error page",
         test::http_reply("HTTP/1.1 503 Busy", "", "try later"),
         {},
         FailureKind::http_status},
        {"cut off again",
         "HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n"
         "Content-Length: 600\r\n\r\n" +
             kBody.substr(400, 100),
         {},
         FailureKind::cut_off},
        {"disk full",
         test::http_reply("HTTP/1.1 206 Partial Content",
                          "ETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n",
                          kBody.substr(400)),
         floor_too_high, FailureKind::disk_full},
    };
    for (const auto& c : cases) {
        // The first reply cuts off at 400 with a strong ETag, so the second fetch resumes and
        // meets the case's reply.
        RawServer server(
            test::replies_in_turn({cut_off_reply("ETag: \"v1\"\r\n"), c.second_reply}));
        ASSERT_FALSE(fetch_to_file(server.url("/t.mp3"), target()).ok());
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target(), c.options);
        EXPECT_EQ(kind_of(result), c.failure) << c.name;
        // For example, in the cut-off case 400 kept plus 100 more gives 500, and the part file
        // must hold exactly kBody's first 500 bytes.
        const std::uint64_t kept = c.failure == FailureKind::cut_off ? 500 : 400;
        EXPECT_EQ(result.received, kept) << c.name;
        std::ifstream part(folder_ / ".track.mp3.part", std::ios::binary);
        const std::string on_disk{std::istreambuf_iterator<char>(part), {}};
        EXPECT_EQ(on_disk, kBody.substr(0, kept)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(target())) << c.name;
        std::filesystem::remove(folder_ / ".track.mp3.part");
        std::filesystem::remove(folder_ / ".track.mp3.control");
    }
}

// The cap and the free-space floor fail a transfer, before any write when the
// size is announced; what can never be finished is not kept.
TEST_F(FileFetch, LimitsOnSizeAndFreeSpace) {
    struct Case {
        std::string name;
        std::string reply;
        std::uint64_t max_body_bytes;
        std::uint64_t min_free_bytes;
        std::optional<FailureKind> failure;
    };
    const std::uint64_t no_floor = 0;
    // The announced 1000 over a cap of 999 fails before any write. The HTTP/1.0 body has no
    // length, so it fails only once it passes 999. Its bytes are not kept despite the ETag. The
    // floor fails here as a permanent disk_full.
    const Case cases[] = {
        {"announced over the cap", test::http_reply("HTTP/1.1 200 OK", "ETag: \"v\"\r\n", kBody),
         999, no_floor, FailureKind::too_large},
        {"passes the cap unannounced", "HTTP/1.0 200 OK\r\nETag: \"v\"\r\n\r\n" + kBody, 999,
         no_floor, FailureKind::too_large},
        {"under the free-space floor", test::http_reply("HTTP/1.1 200 OK", "", kBody), 1u << 20,
         std::uint64_t{1} << 62, FailureKind::disk_full},
    };
    for (const auto& c : cases) {
        RawServer server(test::replies_in_turn({c.reply}));
        FileFetchOptions options;
        options.max_body_bytes = c.max_body_bytes;
        options.min_free_bytes = c.min_free_bytes;
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target(), options);
        EXPECT_EQ(kind_of(result), c.failure) << c.name;
        EXPECT_FALSE(result.transient()) << c.name;
        // None of these failures leave a part or control file, unlike the resumable failures
        // earlier.
        EXPECT_TRUE(std::filesystem::is_empty(folder_)) << c.name;
    }
    // The size is exactly the cap: fine.
    RawServer server(test::replies_in_turn({test::http_reply("HTTP/1.1 200 OK", "", kBody)}));
    FileFetchOptions options;
    options.max_body_bytes = kBody.size();
    EXPECT_TRUE(fetch_to_file(server.url("/t.mp3"), target(), options).ok());
}

TEST_F(FileFetch, TrickleUnderTheLowSpeedLimitIsTooSlowAndKeepsItsBytes) {
    // Sends 10 bytes every 50 milliseconds, about 200 bytes a second, and stops early once a send
    // fails.
    RawServer server([](RawConnection& connection) {
        if (connection.read_request().empty() ||
            !connection.send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n")) {
            return;
        }
        for (std::size_t i = 0; i < 100 && connection.send(kBody.substr(i * 10, 10)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    FileFetchOptions options;
    // Below 1000 bytes a second for 400 milliseconds counts as too slow. With the trickle above,
    // that trips after only a few chunks.
    options.low_speed_bytes_per_second = 1000;
    options.low_speed_window = std::chrono::milliseconds(400);
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target(), options);
    EXPECT_EQ(kind_of(result), FailureKind::too_slow);
    EXPECT_TRUE(result.transient());
    EXPECT_GT(result.received, 0u);
    // The bytes received before the stop are all on disk in the part file, ready for a resume.
    EXPECT_EQ(std::filesystem::file_size(folder_ / ".track.mp3.part"), result.received);
}

TEST_F(FileFetch, SecondTransferOfTheSameTargetIsRefusedAtOnce) {
    RawServer server(test::replies_in_turn({test::http_reply("HTTP/1.1 200 OK", "", kBody)}));
    {
        // Holding the part file open keeps the target taken until the end of this block.
        const PartFileOpening held = PartFile::open(target());
        ASSERT_TRUE(held.ok());
        const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
        EXPECT_EQ(kind_of(result), FailureKind::target_busy);
        EXPECT_TRUE(result.transient());
        // Refused before connecting, and marked transient, since the holder may finish.
        EXPECT_EQ(server.connections(), 0);
    }
    // With the holder destroyed at the end of the block, the same fetch goes through.
    EXPECT_TRUE(fetch_to_file(server.url("/t.mp3"), target()).ok());
}

}  // namespace
}  // namespace vx
