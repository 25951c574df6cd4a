/*
 * Checks range requests two ways. judge_range_answer gives a verdict on a reply's status and
 * Content-Range when bytes from 1000 of a 5000-byte file were asked. make_range_request refuses
 * some arguments and follows some redirects, both run for real against local test servers.
 */
#include "download/range_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/http/raw_server.h"

namespace vx {
namespace {

// A 206 is taken only when its first byte is the asked 1000, its total is 5000, and its last byte
// lies between them. 503, 500, 429 and 408 mean try again; the other answers here fall back to the
// whole file.
TEST(RangeAnswer, OnlyTheAskedRangeOfTheSameFileIsTaken) {
    struct Case {
        const char* what;
        long status;
        std::optional<std::string_view> content_range;
        RangeAnswer answer;
    };
    // Asked: from byte 1000 of a 5000-byte file.
    const Case cases[] = {
        {"the asked range", 206, "bytes 1000-2999/5000", RangeAnswer::take},
        {"to the end", 206, "bytes 1000-4999/5000", RangeAnswer::take},
        {"another offset", 206, "bytes 0-2999/5000", RangeAnswer::fall_back},
        {"another total", 206, "bytes 1000-2999/6000", RangeAnswer::fall_back},
        {"unknown total", 206, "bytes 1000-2999/*", RangeAnswer::fall_back},
        {"last past the total", 206, "bytes 1000-5000/5000", RangeAnswer::fall_back},
        {"last before first", 206, "bytes 1000-999/5000", RangeAnswer::fall_back},
        {"no Content-Range", 206, std::nullopt, RangeAnswer::fall_back},
        {"unreadable Content-Range", 206, "bytes lots", RangeAnswer::fall_back},
        {"the whole file (changed, or no ranges)", 200, std::nullopt, RangeAnswer::fall_back},
        {"416 never finishes a range", 416, "bytes */5000", RangeAnswer::fall_back},
        {"not found", 404, std::nullopt, RangeAnswer::fall_back},
        {"busy", 503, std::nullopt, RangeAnswer::try_again},
        {"server error", 500, std::nullopt, RangeAnswer::try_again},
        {"too many requests", 429, std::nullopt, RangeAnswer::try_again},
        {"request timeout", 408, std::nullopt, RangeAnswer::try_again},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge_range_answer(c.status, c.content_range, 1000, 5000), c.answer) << c.what;
    }
}

TEST(RangeRequest, RefusesWhatCannotBeAsked) {
    // Refused: the same number twice for the range, an empty validator, and a validator with CR LF
    // in it.
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 10, 10, "\"v\"", {}));
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "", {}));
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "\"v\"\r\nX: 1", {}));
    EXPECT_TRUE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "\"v\"", {}));
}

// A range's request follows redirects over http and https only.
TEST(RangeRequest, FollowsRedirectsOverHttpOnly) {
    // The redirects' final target: it answers any request with ten bytes as a 206.
    test::RawServer target([](test::RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 206 Partial Content",
                                             "Content-Range: bytes 0-9/20\r\n", "0123456789"));
        }
    });
    struct Case {
        std::string location;
        CURLcode code;
        std::string body;
    };
    // file and ftp locations fail with CURLE_UNSUPPORTED_PROTOCOL and write nothing. An http
    // location reaches the target and yields its ten bytes.
    const Case cases[] = {
        {"file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"ftp://127.0.0.1:1/a.mp3", CURLE_UNSUPPORTED_PROTOCOL, ""},
        {target.url("/a.mp3"), CURLE_OK, "0123456789"},
    };
    for (const auto& c : cases) {
        // A fresh server for each row redirects to that row's location. It lives only for this
        // pass of the loop, so each request meets its own redirect.
        test::RawServer server([&c](test::RawConnection& connection) {
            if (!connection.read_request().empty()) {
                connection.send(
                    test::http_reply("HTTP/1.1 302 Found", "Location: " + c.location + "\r\n", ""));
            }
        });
        auto request = make_range_request(server.url("/a.mp3"), 0, 10, "\"v\"",
                                          std::chrono::milliseconds(2000));
        ASSERT_TRUE(request) << c.location;
        std::string body;
        // The unary + turns the captureless lambda into a plain function pointer, which the
        // variadic curl_easy_setopt needs. It appends each chunk to body and returns the full
        // count, since returning less makes curl stop the transfer.
        curl_easy_setopt(
            request->easy.get(), CURLOPT_WRITEFUNCTION,
            +[](char* data, size_t size, size_t count, void* user) {
                static_cast<std::string*>(user)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(request->easy.get(), CURLOPT_WRITEDATA, &body);
        EXPECT_EQ(curl_easy_perform(request->easy.get()), c.code) << c.location;
        EXPECT_EQ(body, c.body) << c.location;
    }
}

}  // namespace
}  // namespace vx
