#include "download/range_request.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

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
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 10, 10, "\"v\"", {}));
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "", {}));
    EXPECT_FALSE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "\"v\"\r\nX: 1", {}));
    EXPECT_TRUE(make_range_request("http://127.0.0.1:1/a.mp3", 0, 10, "\"v\"", {}));
}

}  // namespace
}  // namespace vx
