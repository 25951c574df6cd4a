#include "download/body_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vx {
namespace {

constexpr std::string_view kIncomplete =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xC1\xCB\xB2\xBB\xCD\xEA\xD5\xFB\xB5\xC4\xC4\xDA\xC8"
    "\xDD";  // 服务器返回了不完整的内容
constexpr std::string_view kWebPage =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xC1\xCB\xCD\xF8\xD2\xB3\xB6\xF8\xB2\xBB\xCA\xC7 MP3 "
    "\xCE\xC4\xBC\xFE";  // 服务器返回了网页而不是 MP3 文件
constexpr std::string_view kMp3 = "ID3\x04\x00\x00\x00\x00\x00\x00";
constexpr std::string_view kFrame = "\xFF\xFB\x90\x64\x00\x00";  // a frame, no tag

struct Case {
    Case(std::string_view name, std::optional<AskedRange> asked, long status,
         std::optional<std::string_view> content_range,
         std::optional<std::string_view> content_type, std::string_view first_bytes,
         BodyVerdict verdict, std::uint64_t offset = 0,
         std::optional<std::uint64_t> total = std::nullopt)
        : name(name),
          asked(asked),
          status(status),
          content_range(content_range),
          content_type(content_type),
          first_bytes(first_bytes),
          verdict(verdict),
          offset(offset),
          total(total) {}

    std::string_view name;
    std::optional<AskedRange> asked;
    long status;
    std::optional<std::string_view> content_range;
    std::optional<std::string_view> content_type;
    std::string_view first_bytes;
    BodyVerdict verdict;
    std::uint64_t offset;
    std::optional<std::uint64_t> total;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class BodyCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(BodyCheckTest, JudgesTheResponse) {
    const Case& c = GetParam();
    const BodyCheck check = check_body(
        c.asked,
        ResponseHead{
            .status = c.status, .content_range = c.content_range, .content_type = c.content_type},
        c.first_bytes);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.transient(), c.verdict == BodyVerdict::incomplete);
    switch (c.verdict) {
        case BodyVerdict::track:
            EXPECT_EQ(check.offset, c.offset);
            EXPECT_EQ(check.total, c.total);
            EXPECT_EQ(check.reason, "");
            break;
        case BodyVerdict::incomplete:
            EXPECT_EQ(check.reason, kIncomplete);
            break;
        case BodyVerdict::web_page:
            EXPECT_EQ(check.reason, kWebPage);
            break;
        case BodyVerdict::range_mismatch:
            EXPECT_EQ(check.reason, "");
            break;
    }
}

constexpr AskedRange kResumeAt500{.first = 500, .last = std::nullopt, .total = 102400};
constexpr AskedRange kPiece{.first = 1000, .last = 1999, .total = std::nullopt};
constexpr AskedRange kFirstPiece{.first = 0, .last = 999, .total = std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Responses, BodyCheckTest,
    ::testing::Values(
        // Whole bodies.
        Case{"plain_200", std::nullopt, 200, std::nullopt, "audio/mpeg", kMp3, BodyVerdict::track},
        Case{"untagged_body_without_type", std::nullopt, 200, std::nullopt, std::nullopt, kFrame,
             BodyVerdict::track},
        Case{"empty_body", std::nullopt, 200, std::nullopt, std::nullopt, "", BodyVerdict::track},
        Case{"content_range_on_200_is_ignored", std::nullopt, 200, "bytes 500-999/102400",
             std::nullopt, kMp3, BodyVerdict::track},
        // A 206 to a request without Range.
        Case{"206_covering_everything", std::nullopt, 206, "bytes 0-102399/102400", "audio/mpeg",
             kMp3, BodyVerdict::track, 0, 102400},
        Case{"206_from_the_middle", std::nullopt, 206, "bytes 500-999/102400", "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_at_0_but_short", std::nullopt, 206, "bytes 0-499/102400", "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_wrong_total", std::nullopt, 206, "bytes 0-102399/204800", "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_unknown_total", std::nullopt, 206, "bytes 0-102399/*", "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_without_content_range", std::nullopt, 206, std::nullopt, "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_unsatisfied_form", std::nullopt, 206, "bytes */102400", "audio/mpeg", kMp3,
             BodyVerdict::incomplete},
        Case{"206_garbled_content_range", std::nullopt, 206, "bytes zero-all/many", "audio/mpeg",
             kMp3, BodyVerdict::incomplete},
        // Pages and text where a track was expected.
        Case{"html_type", std::nullopt, 200, std::nullopt, "text/html; charset=gbk", kMp3,
             BodyVerdict::web_page},
        Case{"plain_text_type_any_case", std::nullopt, 200, std::nullopt, " TEXT/Plain", kMp3,
             BodyVerdict::web_page},
        Case{"doctype_after_blank", std::nullopt, 200, std::nullopt, "audio/mpeg",
             " \r\n\t<!DOCTYPE html><html>", BodyVerdict::web_page},
        Case{"html_in_capitals", std::nullopt, 200, std::nullopt, std::nullopt, "<HTML><BODY>",
             BodyVerdict::web_page},
        Case{"xml_after_utf8_mark", std::nullopt, 200, std::nullopt, "application/octet-stream",
             "\xEF\xBB\xBF<?xml version=\"1.0\"?>", BodyVerdict::web_page},
        Case{"other_tag_is_not_a_page", std::nullopt, 200, std::nullopt, std::nullopt,
             "<hr>not a page start", BodyVerdict::track},
        Case{"truncated_marker_is_not_a_page", std::nullopt, 200, std::nullopt, std::nullopt,
             "<htm", BodyVerdict::track},
        Case{"206_whole_but_html", std::nullopt, 206, "bytes 0-9/10", std::nullopt, "<html>..</>",
             BodyVerdict::web_page},
        // Resumes and pieces.
        Case{"resume_continues", kResumeAt500, 206, "bytes 500-102399/102400", "audio/mpeg", kFrame,
             BodyVerdict::track, 500, 102400},
        Case{"resumed_bytes_are_looked_at_too", kResumeAt500, 206, "bytes 500-102399/102400",
             "audio/mpeg", " <html>", BodyVerdict::web_page},
        Case{"resume_answered_with_text_type", kResumeAt500, 206, "bytes 500-102399/102400",
             "text/html", kFrame, BodyVerdict::web_page},
        Case{"resume_answered_from_0", kResumeAt500, 206, "bytes 0-102399/102400", "audio/mpeg",
             kMp3, BodyVerdict::range_mismatch},
        Case{"resume_with_another_total", kResumeAt500, 206, "bytes 500-2047/2048", "audio/mpeg",
             kMp3, BodyVerdict::range_mismatch},
        Case{"resume_answered_without_range", kResumeAt500, 206, std::nullopt, "audio/mpeg", kMp3,
             BodyVerdict::range_mismatch},
        Case{"resume_answered_by_200", kResumeAt500, 200, std::nullopt, "audio/mpeg", kMp3,
             BodyVerdict::track},
        Case{"resume_answered_by_200_page", kResumeAt500, 200, std::nullopt, std::nullopt,
             "<!doctype html>", BodyVerdict::web_page},
        Case{"piece_as_asked", kPiece, 206, "bytes 1000-1999/5000", std::nullopt, kFrame,
             BodyVerdict::track, 1000, 5000},
        Case{"piece_starting_like_a_page", kPiece, 206, "bytes 1000-1999/5000", std::nullopt,
             "<!DOCTYPE html>", BodyVerdict::web_page},
        Case{"piece_past_what_was_asked", kPiece, 206, "bytes 1000-2999/5000", std::nullopt, kFrame,
             BodyVerdict::range_mismatch},
        Case{"first_piece_is_looked_at", kFirstPiece, 206, "bytes 0-999/5000", std::nullopt,
             "<html>", BodyVerdict::web_page}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
