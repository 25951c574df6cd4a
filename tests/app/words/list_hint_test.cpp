/*
 * Tests the two steps behind the hint line of an empty track list. search_outcome_from_web_access
 * turns a request's status text, its track count and the page address into a SearchOutcome.
 * empty_list_hint then turns that outcome into one line of code page 936 text. Each case sets only
 * the fields its kind uses, through designated initializers. Expected lines are written in UTF-8
 * and converted before comparison.
 */
#include "app/words/list_hint.h"

#include <gtest/gtest.h>

#include "http/web_access_messages.h"
#include "text/codepage.h"

namespace vx {
namespace {

using Kind = SearchOutcome::Kind;

Text cp936(std::string_view utf8) {
    return Text(utf8_to_cp936(utf8));
}

TEST(EmptyListHint, EachOutcomeHasItsLine) {
    // The kind picks the line. page and pages are read for reading_pages, http_status for
    // http_error, and host with connect_failure for connect_failed, while found_tracks gives an
    // empty line.
    const struct {
        SearchOutcome outcome;
        std::string_view line;
    } cases[] = {
        {{.kind = Kind::not_searched}, "按「搜索」列出曲目"},
        {{.kind = Kind::searching}, "正在读取列表页…"},
        {{.kind = Kind::reading_pages, .page = 3, .pages = 9}, "正在读取列表页 3/9…"},
        // A later page's failure says only its reason.
        {{.kind = Kind::http_error, .http_status = 500, .page = 3, .pages = 9},
         "列表页返回 HTTP 500"},
        {{.kind = Kind::connect_failed,
          .host = "www.example",
          .connect_failure = ConnectFailure::refused},
         "无法连接 www.example（连接被拒绝）"},
        {{.kind = Kind::connect_failed,
          .host = "www.example",
          .connect_failure = ConnectFailure::timed_out},
         "无法连接 www.example（连接超时）"},
        {{.kind = Kind::connect_failed,
          .host = "nowhere.example",
          .connect_failure = ConnectFailure::host_not_found},
         "无法连接 nowhere.example（找不到服务器）"},
        // Where the transport gave no cause, the line stops after the host.
        {{.kind = Kind::connect_failed, .host = "127.0.0.1"}, "无法连接 127.0.0.1"},
        {{.kind = Kind::http_error, .http_status = 404}, "列表页返回 HTTP 404"},
        {{.kind = Kind::http_error, .http_status = 503}, "列表页返回 HTTP 503"},
        {{.kind = Kind::no_tracks}, "列表页里没有找到曲目"},
        {{.kind = Kind::bad_address}, "列表页地址无效"},
        {{.kind = Kind::no_response}, "服务器没有响应"},
        {{.kind = Kind::read_failed}, "读取列表页失败"},
        {{.kind = Kind::found_tracks}, ""},
    };
    for (const auto& c : cases) {
        // The UTF-8 line labels a failing row, which helps when converted texts differ only in
        // bytes.
        EXPECT_EQ(empty_list_hint(c.outcome), cp936(c.line)) << c.line;
    }
}

TEST(SearchOutcomeFromWebAccess, StatusTextAndTracksDecide) {
    const std::string_view address = "http://www.example:8080/DJlist/index.htm";
    const struct {
        std::string_view status_text;
        int tracks;
        SearchOutcome expected;
    } cases[] = {
        {"200 OK", 35, {.kind = Kind::found_tracks}},
        {"200 OK", 0, {.kind = Kind::no_tracks}},
        {"204 No Content", 0, {.kind = Kind::no_tracks}},
        {"404 Not Found", 0, {.kind = Kind::http_error, .http_status = 404}},
        // An error page that happens to match the pattern is still an error.
        {"500 Internal Server Error", 3, {.kind = Kind::http_error, .http_status = 500}},
        {"302 Found", 0, {.kind = Kind::http_error, .http_status = 302}},
        {kSendFailedMessage, 0, {.kind = Kind::connect_failed, .host = "www.example"}},
        {kHeadersRefusedMessage, 0, {.kind = Kind::connect_failed, .host = "www.example"}},
        {kBadAddressMessage, 0, {.kind = Kind::bad_address}},
        {kNoResponseMessage, 0, {.kind = Kind::no_response}},
        {kReadFailedMessage, 0, {.kind = Kind::read_failed}},
        // Status texts of no known form: the tracks alone decide.
        {"", 0, {.kind = Kind::no_tracks}},
        {"", 2, {.kind = Kind::found_tracks}},
        {"4040 Odd", 0, {.kind = Kind::no_tracks}},
        {"42", 0, {.kind = Kind::no_tracks}},
        {"999 Beyond", 0, {.kind = Kind::no_tracks}},
    };
    for (const auto& c : cases) {
        // A 2xx status with no tracks is no_tracks, and any other three-digit status is http_error
        // with its code, even when tracks were found. Each named transport message maps to its own
        // kind. Texts of no known form, such as empty, four digits, two digits or 999, leave the
        // decision to the track count.
        EXPECT_EQ(search_outcome_from_web_access(address, c.status_text, c.tracks), c.expected)
            << "status \"" << c.status_text << "\", " << c.tracks << " tracks";
    }
}

TEST(SearchOutcomeFromWebAccess, AnAddressWithNoHostIsNamedAsItIs) {
    // With no host to take from the address, the whole string becomes the host field, so the hint
    // still names something.
    const SearchOutcome outcome =
        search_outcome_from_web_access("not an address", kSendFailedMessage, 0);
    EXPECT_EQ(outcome.host, Text("not an address"));
}

}  // namespace
}  // namespace vx
