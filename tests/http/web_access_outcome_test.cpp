/*
 * Checks how web_access_outcome classifies a status text: which answers count as success, and
 * which kind each numbered failure message maps to.
 */
#include "http/web_access_outcome.h"

#include <gtest/gtest.h>

#include <string_view>

#include "http/web_access_messages.h"

namespace vx {
namespace {

TEST(WebAccessOutcome, OnlyTwoHundredsAreASuccess) {
    struct Case {
        const char* status;
        bool success;
    };
    // Success needs a status code of exactly three digits starting with 2, with or without a
    // reason phrase. A client failure message, an empty status, a code of the wrong length or one
    // with a non-digit is not a success.
    const Case cases[] = {
        {"200 OK", true},
        {"204 No Content", true},
        {"200", true},
        {"404 Not Found", false},
        {"500 Internal Server Error", false},
        {"301 Moved Permanently", false},
        // "711 发送请求失败!": a failure message of the HTTP client.
        {"711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!", false},
        {"", false},
        {"2000 OK", false},
        {"20 OK", false},
        {"2x0 OK", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web_access_outcome(c.status).success(), c.success) << c.status;
    }
}

TEST(WebAccessOutcome, EachNumberedMessageHasItsKind) {
    using Kind = WebAccessOutcome::Kind;
    EXPECT_EQ(web_access_outcome(kBadAddressMessage).kind, Kind::bad_address);
    EXPECT_EQ(web_access_outcome(kHeadersRefusedMessage).kind, Kind::headers_refused);
    EXPECT_EQ(web_access_outcome(kSendFailedMessage).kind, Kind::send_failed);
    EXPECT_EQ(web_access_outcome(kNoResponseMessage).kind, Kind::no_response);
    EXPECT_EQ(web_access_outcome(kReadFailedMessage).kind, Kind::read_failed);
    // An HTTP answer is of kind answered and carries its numeric code.
    EXPECT_EQ(web_access_outcome("404 Not Found"), (WebAccessOutcome{Kind::answered, 404}));
}

}  // namespace
}  // namespace vx
