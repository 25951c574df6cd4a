// Retries: which failures are tried again, the waits between tries (with an
// injected wait, so that no test sleeps for seconds), Retry-After, the resume
// on every retry, and Stop during a real wait.

#include "download/fetch_retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/http/raw_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/mp3_body.h"
#include "tests/support/stop_bound.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::RawServer;

using testing::kTransferStopBound;

// A 1000-byte audio body; the replies below cut it at byte 400, so a resume must ask for bytes 400
// to 999.
const std::string kBody = test::mp3_body(1000);
// Promises 1000 bytes under ETag v1 but sends only the first 400, so the connection ends mid-body
// and the fetch holds 400 bytes.
const std::string kCutOff =
    "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n" + kBody.substr(0, 400);
// The matching resume answer: the same ETag and a Content-Range covering the last 600 bytes.
const std::string kRest =
    test::http_reply("HTTP/1.1 206 Partial Content",
                     "ETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n", kBody.substr(400));
// A whole body without an ETag, for cases where only the number of tries matters.
const std::string kWhole = test::http_reply("HTTP/1.1 200 OK", "", kBody);

// A policy whose waits return at once and are written down in `waits`.
RetryPolicy recording_waits(std::vector<std::chrono::milliseconds>& waits) {
    RetryPolicy policy;
    // The lambda holds waits by reference, so the returned policy must not be used after that
    // vector is gone.
    policy.wait = [&waits](std::chrono::milliseconds span, const TransferControl*) {
        waits.push_back(span);
        return true;
    };
    return policy;
}

std::string status_reply(std::string_view status_line, std::string_view headers = "") {
    return test::http_reply(status_line, headers, "error page");
}

TEST(FetchWithRetries, TriesAgainOnlyAfterTransientFailures) {
    // The default waits double from one second; three of them mean four requests in all before a
    // transient failure is final.
    const std::vector<std::chrono::milliseconds> all_waits{1000ms, 2000ms, 4000ms};
    struct Case {
        std::string name;
        std::vector<std::string> replies;
        bool ok;
        std::optional<FailureKind> failure;
        std::vector<std::chrono::milliseconds> waits;
    };
    // A 429 or 503 may set the wait through Retry-After, capped at one minute and zero for a
    // moment already past, while a 500 keeps the usual backoff; a page under a binary content type
    // is retried as a 503 is.
    const Case cases[] = {
        {"503 every time: three retries, then its failure",
         {status_reply("HTTP/1.1 503 Busy")},
         false,
         FailureKind::http_status,
         all_waits},
        {"404: no retry",
         {status_reply("HTTP/1.1 404 Not Found")},
         false,
         FailureKind::http_status,
         {}},
        {"500 twice, then the body",
         {status_reply("HTTP/1.1 500 Oops"), status_reply("HTTP/1.1 500 Oops"), kWhole},
         true,
         std::nullopt,
         {1000ms, 2000ms}},
        {"Retry-After on 429 replaces the wait",
         {status_reply("HTTP/1.1 429 Slow down", "Retry-After: 5\r\n"), kWhole},
         true,
         std::nullopt,
         {5000ms}},
        {"a page under a binary label every time: retried as a 503 is",
         {test::http_reply("HTTP/1.1 200 OK", "Content-Type: application/octet-stream\r\n",
                           "{\"error\":\"rate limited\"}")},
         false,
         FailureKind::not_audio,
         all_waits},
        {"a page under a binary label, then the body",
         {test::http_reply("HTTP/1.1 200 OK", "Content-Type: application/octet-stream\r\n",
                           "<!-- cache error --><html>502</html>"),
          kWhole},
         true,
         std::nullopt,
         {1000ms}},
        {"Retry-After on 503 is capped",
         {status_reply("HTTP/1.1 503 Busy", "Retry-After: 3600\r\n"), kWhole},
         true,
         std::nullopt,
         {60000ms}},
        {"Retry-After on 500 is not a server's to give",
         {status_reply("HTTP/1.1 500 Oops", "Retry-After: 30\r\n"), kWhole},
         true,
         std::nullopt,
         {1000ms}},
        {"Retry-After as a date in the past: no wait",
         {status_reply("HTTP/1.1 503 Busy", "Retry-After: Sun, 06 Nov 1994 08:49:37 GMT\r\n"),
          kWhole},
         true,
         std::nullopt,
         {0ms}},
    };
    for (const auto& c : cases) {
        const testing::TempFolder temp;
        // A single listed reply answers every request in these cases, as the four requests of the
        // first case show.
        RawServer server(test::replies_in_turn(c.replies));
        std::vector<std::chrono::milliseconds> waits;
        const FileFetchResult result = fetch_with_retries(
            server.url("/t.mp3"), temp.path() / "t.mp3", {}, recording_waits(waits));
        EXPECT_EQ(result.ok(), c.ok) << c.name;
        EXPECT_EQ(kind_of(result), c.failure) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        // Each retry follows exactly one wait, so the request count is one more than the waits
        // recorded.
        EXPECT_EQ(server.requests().size(), c.waits.size() + 1) << c.name;
    }
}

TEST(FetchWithRetries, EveryRetryResumes) {
    const testing::TempFolder temp;
    // The first reply cuts at 400, the second fails with 502 and brings no body, the third sends
    // the rest.
    RawServer server(
        test::replies_in_turn({kCutOff, status_reply("HTTP/1.1 502 Bad Gateway"), kRest}));
    RetryPolicy policy;
    policy.wait = [](std::chrono::milliseconds, const TransferControl*) { return true; };
    const FileFetchResult result =
        fetch_with_retries(server.url("/t.mp3"), temp.path() / "t.mp3", {}, policy);
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.resumed);
    // bytes counts only what the final try received, 600, not the 400 kept from the first try.
    EXPECT_EQ(result.bytes, 600u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The first request asks for the whole body; each later one resumes at 400 with If-Range
    // naming the first ETag, including the retry after the 502 that brought nothing.
    EXPECT_EQ(requests[0].find("Range:"), std::string::npos);
    for (const std::size_t retry : {1u, 2u}) {
        EXPECT_NE(requests[retry].find("\r\nRange: bytes=400-\r\nIf-Range: \"v1\"\r\n"),
                  std::string::npos)
            << requests[retry];
    }
}

// A broken connection that brought a good part of the body is tried again at
// once, and does not use up the tries; one that gets nowhere waits and counts.
TEST(FetchWithRetries, ATryThatGotFurtherIsTriedAgainAtOnce) {
    // 400 KiB, so 100 KiB steps are a large share of the body while 10-byte steps are not.
    const std::size_t size = 400 * 1024;
    const std::string body = test::mp3_body(size, 5);
    // Builds a reply that claims the rest of the body from `from` but sends only up to `to`,
    // ending the connection early; partial picks a 206 with Content-Range instead of a 200.
    const auto cut = [&](std::size_t from, std::size_t to, bool partial) {
        const std::string headers =
            partial
                ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                      "-" + std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n"
                : std::string("HTTP/1.1 200 OK\r\n");
        return headers + "ETag: \"v1\"\r\nContent-Length: " + std::to_string(size - from) +
               "\r\n\r\n" + body.substr(from, to - from);
    };
    struct Case {
        std::string name;
        std::vector<std::string> replies;
        bool ok;
        std::vector<std::chrono::milliseconds> waits;
    };
    // The first case makes five requests, more than the four tries allowed, so tries that got well
    // further cannot count against the limit; a 200 from byte 0 on each resume brings nothing past
    // the held bytes.
    const Case cases[] = {
        {"cut four times, 100 KiB further each time, then the rest: no wait",
         {cut(0, 100 << 10, false), cut(100 << 10, 200 << 10, true),
          cut(200 << 10, 300 << 10, true), cut(300 << 10, 380 << 10, true),
          cut(380 << 10, size, true)},
         true,
         {}},
        {"a server that starts over every time gets no further: the usual waits",
         {cut(0, 100 << 10, false)},
         false,
         {1000ms, 2000ms, 4000ms}},
        {"a few bytes further each time is getting nowhere",
         {cut(0, 10, false), cut(10, 20, true), cut(20, 30, true), cut(30, 40, true)},
         false,
         {1000ms, 2000ms, 4000ms}},
    };
    for (const auto& c : cases) {
        const testing::TempFolder temp;
        RawServer server(test::replies_in_turn(c.replies));
        std::vector<std::chrono::milliseconds> waits;
        const FileFetchResult result = fetch_with_retries(
            server.url("/t.mp3"), temp.path() / "t.mp3", {}, recording_waits(waits));
        EXPECT_EQ(result.ok(), c.ok) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        // Only a finished fetch leaves the target file, whose full size shows the five pieces were
        // joined in order.
        if (c.ok) {
            EXPECT_EQ(std::filesystem::file_size(temp.path() / "t.mp3"), size) << c.name;
        }
    }
}

TEST(FetchWithRetries, StopDuringAWaitEndsItPromptlyAndKeepsThePartFile) {
    const testing::TempFolder temp;
    RawServer server(test::replies_in_turn({kCutOff}));
    TransferControl control;
    FileFetchOptions options;
    options.control = &control;
    RetryPolicy policy;
    // One real 30-second wait with the default wait function, so the stop has to cut it short for
    // the test to finish in time.
    policy.waits = {30000ms};
    std::chrono::steady_clock::time_point returned;
    // The fetch runs on its own thread and stamps the moment it returns, so the delay after stop
    // can be measured.
    auto fetch = std::async(std::launch::async, [&] {
        FileFetchResult result =
            fetch_with_retries(server.url("/t.mp3"), temp.path() / "t.mp3", options, policy);
        returned = std::chrono::steady_clock::now();
        return result;
    });
    // Waits until the first request was served and the hidden control file exists; the extra 200
    // ms gives the fetch time to enter its 30-second wait.
    while (server.requests().empty() || !std::filesystem::exists(temp.path() / ".t.mp3.control")) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    const auto stopped_at = std::chrono::steady_clock::now();
    control.stop();
    const FileFetchResult result = fetch.get();
    EXPECT_LT(returned - stopped_at, kTransferStopBound);
    EXPECT_EQ(kind_of(result), FailureKind::stopped);
    // The stop keeps what the first try received: 400 bytes in the hidden part file, with no
    // second request ever sent.
    EXPECT_EQ(result.received, 400u);
    EXPECT_EQ(std::filesystem::file_size(temp.path() / ".t.mp3.part"), 400u);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Another copy answers the resume: the held bytes go and the whole body is
// asked for once more. From then on no range is asked: a later try asks for
// the whole body again, and a body that breaks off once more fails the track.
TEST(FetchWithRetries, AfterAnotherCopyOnlyWholeBodiesAndACutIsFinal) {
    // A resume answer under ETag v2, a different copy from the one whose first 400 bytes are held.
    const std::string other_copy_rest = test::http_reply(
        "HTTP/1.1 206 Partial Content", "ETag: \"v2\"\r\nContent-Range: bytes 400-999/1000\r\n",
        kBody.substr(400));
    const std::string whole_v2 = test::http_reply("HTTP/1.1 200 OK", "ETag: \"v2\"\r\n", kBody);
    // A whole v2 body that breaks off after 600 of its 1000 bytes.
    const std::string cut_v2 =
        "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: 1000\r\n\r\n" + kBody.substr(0, 600);
    struct Case {
        const char* what;
        std::vector<std::string> replies;  // after the first cut try
        bool ok;
        std::size_t requests;  // after the first cut try
    };
    const Case cases[] = {
        {"the whole body comes", {other_copy_rest, whole_v2}, true, 2},
        {"the whole body breaks off: no more tries", {other_copy_rest, cut_v2, whole_v2}, false, 2},
        {"a busy server, then a whole body without Range",
         {other_copy_rest, status_reply("HTTP/1.1 503 Busy"), whole_v2},
         true,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder temp;
        // Every case begins with the v1 cut at 400, so the second request is always a resume.
        std::vector<std::string> replies{kCutOff};
        replies.insert(replies.end(), c.replies.begin(), c.replies.end());
        RawServer server(test::replies_in_turn(replies));
        std::vector<std::chrono::milliseconds> waits;
        const FileFetchResult result = fetch_with_retries(
            server.url("/t.mp3"), temp.path() / "t.mp3", {}, recording_waits(waits));
        EXPECT_EQ(result.ok(), c.ok);
        const auto requests = server.requests();
        // In the breaking case the listed whole_v2 reply is never asked for, because a cut after
        // another copy ends the fetch.
        ASSERT_EQ(requests.size(), 1 + c.requests);
        EXPECT_NE(requests[1].find("Range: bytes=400-"), std::string::npos);
        // Once another copy has answered, no later request asks for a range, not even the one
        // after a 503.
        for (std::size_t i = 2; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].find("Range:"), std::string::npos) << i;
        }
        // Any failure here must be marked as coming from another copy.
        EXPECT_TRUE(result.another_copy || c.ok);
    }
}

}  // namespace
}  // namespace vx
