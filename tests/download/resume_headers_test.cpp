// The headers a resume reads: Content-Range, Retry-After and the validators.

#include "download/resume_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(ResumeHeaders, ContentRange) {
    struct Case {
        std::string_view value;
        std::optional<ContentRange> expected;
    };
    using R = ContentRange;
    const Case cases[] = {
        {"bytes 400-999/1000", R{400, 999, 1000}},
        {"Bytes  0-0/1", R{0, 0, 1}},
        {"bytes 5-9/*", R{5, 9, std::nullopt}},
        {"bytes */1000", R{std::nullopt, std::nullopt, 1000}},
        {"bytes */*", std::nullopt},
        {"bytes 9-5/10", std::nullopt},   // backwards
        {"bytes 0-10/10", std::nullopt},  // past the total
        {"bytes 1-2", std::nullopt},
        {"bytes -2/10", std::nullopt},
        {"bytes 1-2/", std::nullopt},
        {"bytes +1-2/10", std::nullopt},
        {"items 1-2/10", std::nullopt},
        {"bytes1-2/10", std::nullopt},
        {"bytes 0-1/99999999999999999999999", std::nullopt},  // overflow
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_content_range(c.value);
        // ASSERT rather than EXPECT, because the lines below dereference c.expected, which is
        // valid only when both sides agree that a value is present.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.value;
        if (parsed) {
            EXPECT_EQ(parsed->first, c.expected->first) << c.value;
            EXPECT_EQ(parsed->last, c.expected->last) << c.value;
            EXPECT_EQ(parsed->total, c.expected->total) << c.value;
        }
    }
}

TEST(ResumeHeaders, RetryAfter) {
    // HTTP dates are measured against this instant. 08:50:07 lies 30 seconds later, and a date
    // already past gives 0, not a negative delay.
    const std::time_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        std::string_view value;
        std::optional<long> seconds;
    };
    // Too many delay-seconds saturate at the value shown rather than failing, while a negative
    // number, a word or an empty value yields nothing.
    const Case cases[] = {
        {"120", 120},
        {" 0 ", 0},
        {"Sun, 06 Nov 1994 08:50:07 GMT", 30},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0},  // already past
        {"99999999999999999999999", 2147483647},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_retry_after(c.value, now);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.value;
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.seconds) << c.value;
        }
    }
}

// A strong ETag wins, and a weak W/ tag or no tag falls back to the date. A control byte, a
// 2000-character tag, or two empty values leave no validator at all.
TEST(ResumeHeaders, ValidatorPrefersAStrongETag) {
    const std::string date = "Tue, 01 Apr 2025 10:00:00 GMT";
    EXPECT_EQ(resume_validator("\"a\"", date), "\"a\"");
    EXPECT_EQ(resume_validator("W/\"a\"", date), date);
    EXPECT_EQ(resume_validator(std::nullopt, date), date);
    EXPECT_EQ(resume_validator("\"a\x7F\"", std::nullopt), std::nullopt);
    EXPECT_EQ(resume_validator(std::string(2000, 'e'), std::nullopt), std::nullopt);
    EXPECT_EQ(resume_validator("", ""), std::nullopt);
}

}  // namespace
}  // namespace vx
