/*
 * Checks check_body. It judges a response's status, Content-Range, Content-Type and first bytes
 * against the range that was asked for, if any. It returns a verdict, and for a track also the
 * offset and total that the body covers. One table of cases runs through a single parameterised
 * test, and each case's name becomes the test name suffix. The cases fall into four groups: whole
 * bodies, 206 answers to requests with no range, pages and text where a track was expected, and
 * resumes and pieces.
 */
#include "download/body_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vx {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the embedded NULs; without it the view would end at the first \x00.
constexpr std::string_view kMp3 = "ID3\x04\x00\x00\x00\x00\x00\x00"sv;
constexpr std::string_view kFrame = "\xFF\xFB\x90\x64\x00\x00"sv;  // a frame, no tag
// Pages a cache or a limiter sends under a binary label.
constexpr std::string_view kCachePage =
    "<!-- cache error --><html><body>502 Bad Gateway</body></html>";
constexpr std::string_view kLoginPage = "  <head><title>Login</title></head>";
constexpr std::string_view kLimiterJson = "{\"error\":\"rate limited\"}";
constexpr std::string_view kTextLine = "Service temporarily unavailable, try again later.\n";
constexpr std::string_view kUtf16Page = "\xFF\xFE<\x00h\x00t\x00m\x00l\x00>\x00"sv;
constexpr std::string_view kUtf16BigEndian = "\xFE\xFF\x00<\x00h"sv;
constexpr std::string_view kUtf8MarkedText = "\xEF\xBB\xBFok"sv;
constexpr std::string_view kTabsAndFormFeeds = "a\tb\nc\x0C\rd\x1B[0m";  // ESC is text too
// Text that may sit at the end of a file. It is judged a track only when it arrives as a later
// piece.
constexpr std::string_view kLyricsTail = "[00:12.00]a line of lyrics\nTAGtitle";

// The trailing offset and total default to 0 and none, and are compared only when the verdict is
// track.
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

// Prints only the name, since first_bytes may be binary.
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
    // transient() must be true for exactly two verdicts, incomplete and not_audio, and false for
    // every other verdict.
    EXPECT_EQ(check.transient(),
              c.verdict == BodyVerdict::incomplete || c.verdict == BodyVerdict::not_audio);
    // For example, plain_200 expects offset 0 and no total, while 206_covering_everything expects
    // 0 and 102400.
    if (c.verdict == BodyVerdict::track) {
        EXPECT_EQ(check.offset, c.offset);
        EXPECT_EQ(check.total, c.total);
    }
}

// An open-ended resume from byte 500 of a known total of 102400. The answer must start at 500 and
// keep that total. "bytes 500-102399/102400" passes, while an answer starting at 0 or giving a
// total of 2048 is range_mismatch.
constexpr AskedRange kResumeAt500{.first = 500, .last = std::nullopt, .total = 102400};
// A closed piece from 1000 to 1999 with an unknown total. An answer running to 2999 is
// range_mismatch.
constexpr AskedRange kPiece{.first = 1000, .last = 1999, .total = std::nullopt};
// A first piece is judged the way a file's start is, so text there is not_audio.
constexpr AskedRange kFirstPiece{.first = 0, .last = 999, .total = std::nullopt};

// A 206 to a request without Range is a track only when its Content-Range covers 0 to total minus
// 1, as in 0-102399/102400, and incomplete otherwise. Text at the start of a file is not_audio,
// while text in a later piece is a tail. A page start is web_page in any position, and a 200 to a
// resume is judged as a whole body.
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
        // Text under a binary label: never a track, page start or not.
        Case{"other_tag_is_text", std::nullopt, 200, std::nullopt, std::nullopt,
             "<hr>not a page start", BodyVerdict::not_audio},
        Case{"truncated_marker_is_text", std::nullopt, 200, std::nullopt, std::nullopt, "<htm",
             BodyVerdict::not_audio},
        Case{"cache_error_page", std::nullopt, 200, std::nullopt, "application/octet-stream",
             kCachePage, BodyVerdict::not_audio},
        Case{"login_page_after_blanks", std::nullopt, 200, std::nullopt, "application/octet-stream",
             kLoginPage, BodyVerdict::not_audio},
        Case{"limiter_json", std::nullopt, 200, std::nullopt, "application/octet-stream",
             kLimiterJson, BodyVerdict::not_audio},
        Case{"plain_line", std::nullopt, 200, std::nullopt, "application/octet-stream", kTextLine,
             BodyVerdict::not_audio},
        Case{"utf16_little_endian_mark", std::nullopt, 200, std::nullopt, "audio/mpeg", kUtf16Page,
             BodyVerdict::not_audio},
        Case{"utf16_big_endian_mark", std::nullopt, 200, std::nullopt, "audio/mpeg",
             kUtf16BigEndian, BodyVerdict::not_audio},
        Case{"utf8_mark", std::nullopt, 200, std::nullopt, "audio/mpeg", kUtf8MarkedText,
             BodyVerdict::not_audio},
        Case{"controls_that_text_may_hold", std::nullopt, 200, std::nullopt, std::nullopt,
             kTabsAndFormFeeds, BodyVerdict::not_audio},
        Case{"first_piece_of_text", kFirstPiece, 206, "bytes 0-999/5000", std::nullopt, kTextLine,
             BodyVerdict::not_audio},
        Case{"206_whole_of_text", std::nullopt, 206, "bytes 0-49/50", std::nullopt, kLimiterJson,
             BodyVerdict::not_audio},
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
        Case{"later_piece_of_text_is_a_tail", kPiece, 206, "bytes 1000-1999/5000", std::nullopt,
             kLyricsTail, BodyVerdict::track, 1000, 5000},
        Case{"resumed_text_is_a_tail", kResumeAt500, 206, "bytes 500-102399/102400", std::nullopt,
             kTextLine, BodyVerdict::track, 500, 102400},
        Case{"piece_starting_like_a_page", kPiece, 206, "bytes 1000-1999/5000", std::nullopt,
             "<!DOCTYPE html>", BodyVerdict::web_page},
        Case{"piece_past_what_was_asked", kPiece, 206, "bytes 1000-2999/5000", std::nullopt, kFrame,
             BodyVerdict::range_mismatch},
        Case{"first_piece_is_looked_at", kFirstPiece, 206, "bytes 0-999/5000", std::nullopt,
             "<html>", BodyVerdict::web_page}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
