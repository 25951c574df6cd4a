// The response header collector of both clients.

#include "http/header_block_collector.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

HeaderBlockCollector collect(std::initializer_list<std::string_view> lines) {
    HeaderBlockCollector collector;
    for (const auto line : lines) {
        collector.add_line(line);
    }
    return collector;
}

TEST(HeaderBlockCollector, KeepsTheFinalResponseLinesWithCrLf) {
    const auto block =
        collect({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "X-Bare-Lf: 1\n",
                 "Location:  /next \r\n", "\r\n", "X-Trailer: after the body\r\n"});
    EXPECT_TRUE(block.complete());
    EXPECT_EQ(block.status_code(), 200);
    EXPECT_EQ(block.block(), "HTTP/1.1 200 OK\r\nX-Bare-Lf: 1\r\nLocation:  /next \r\n");
    EXPECT_EQ(block.location(), "/next");
}

TEST(HeaderBlockCollector, InterimOrUnfinishedBlocksAreNotComplete) {
    EXPECT_FALSE(collect({"HTTP/1.1 100 Continue\r\n", "\r\n"}).complete());
    EXPECT_FALSE(collect({"HTTP/1.1 200 OK\r\n", "X: 1\r\n"}).complete());
    EXPECT_EQ(collect({"ICY 200 OK\r\n", "\r\n"}).status_code(), 0);
}

// The download engine's use: curl follows the redirects, and the lines read
// are those of the latest response.
TEST(HeaderBlockCollector, LaterResponsesReplaceTheBlockWhenAsked) {
    HeaderBlockCollector lines(LaterResponses::replace);
    for (const auto line : {"HTTP/1.1 302 Found\r\n", "ETag: \"redirect\"\r\n", "\r\n",
                            "HTTP/1.1 200 OK\r\n", "etag:   \"final\" \r\n", "X-Empty:\r\n"}) {
        lines.add_line(line);
    }
    // A flood of lines is not kept past a MiB; what came before it is.
    for (int i = 0; i < 12000; ++i) {
        lines.add_line("X-Flood: " + std::string(100, 'f') + "\r\n");
    }
    lines.add_line("Retry-After: 5\r\n");
    lines.add_line("\r\n");
    lines.add_line("X-Trailer: after the body\r\n");
    EXPECT_TRUE(lines.complete());
    EXPECT_EQ(lines.status_code(), 200);
    EXPECT_EQ(lines.find("ETag"), "\"final\"");
    EXPECT_EQ(lines.find("x-empty"), "");
    EXPECT_EQ(lines.find("Retry-After"), std::nullopt);
    EXPECT_EQ(lines.find("X-Trailer"), std::nullopt);
    EXPECT_EQ(lines.find("HTTP/1.1 200 OK"), std::nullopt);
    EXPECT_LE(lines.block().size(), std::size_t{1} << 20);
}

// Without curl following, a status line after the final block is no response
// of this transfer.
TEST(HeaderBlockCollector, LaterStatusLinesAreIgnoredByDefault) {
    const auto block =
        collect({"HTTP/1.1 200 OK\r\n", "A: 1\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "\r\n"});
    EXPECT_EQ(block.status_code(), 200);
    EXPECT_EQ(block.find("a"), "1");
}

}  // namespace
}  // namespace vx
