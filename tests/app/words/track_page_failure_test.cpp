// Why a track page gave no address, for each way its request can end.

#include "app/words/track_page_failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/web_access_messages.h"
#include "text/codepage.h"

namespace vx {
namespace {

// page_failure_of returns nothing for a 2xx status. Otherwise it returns a PageFailure, which
// page_failure_reason renders as a line with the host and a cause. A transport code, where one is
// given, decides the cause over the status text: kNoResponseMessage with a timeout reads as a
// timeout. With no code, the HTTP status decides.
TEST(TrackPageFailureTest, NamesTheHostAndWhatWentWrong) {
    // Only the host, without port or path, appears in every expected line.
    const std::string address = "http://www.other.localhost:8123/play/1.htm";
    const struct {
        std::string_view status_text;
        int transport_code;
        // proxied changes only failures the proxy owns. A refused connection is named as the
        // proxy's, while an unresolved host keeps the plain phrase.
        bool proxied;
        const char* says;  // UTF-8; empty: the page came
    } cases[] = {
        {"200 OK", 0, false, ""},
        {"204", 0, false, ""},
        {kSendFailedMessage, CURLE_COULDNT_CONNECT, false,
         "无法读取曲目页 www.other.localhost：连接被拒绝"},
        {kSendFailedMessage, CURLE_COULDNT_RESOLVE_HOST, false,
         "无法读取曲目页 www.other.localhost：找不到服务器"},
        {kSendFailedMessage, CURLE_OPERATION_TIMEDOUT, false,
         "无法读取曲目页 www.other.localhost：连接超时"},
        {kNoResponseMessage, CURLE_OPERATION_TIMEDOUT, false,
         "无法读取曲目页 www.other.localhost：连接超时"},
        {kNoResponseMessage, CURLE_GOT_NOTHING, false,
         "无法读取曲目页 www.other.localhost：服务器没有响应"},
        {kReadFailedMessage, CURLE_RECV_ERROR, false,
         "无法读取曲目页 www.other.localhost：读取中断"},
        {"404 Not Found", 0, false, "无法读取曲目页 www.other.localhost：页面不存在（HTTP 404）"},
        {"503 Busy", 0, false, "无法读取曲目页 www.other.localhost：返回 HTTP 503"},
        // A redirect off the site ends the request with no transport code.
        {kSendFailedMessage, 0, false, "无法读取曲目页 www.other.localhost：请求没有发出"},
        // Through a proxy, a refused connection is the proxy's.
        {kSendFailedMessage, CURLE_COULDNT_CONNECT, true,
         "无法读取曲目页 www.other.localhost：代理服务器拒绝连接"},
        {kSendFailedMessage, CURLE_COULDNT_RESOLVE_HOST, true,
         "无法读取曲目页 www.other.localhost：找不到服务器"},
    };
    for (const auto& c : cases) {
        const std::optional<PageFailure> failure =
            page_failure_of(address, c.status_text, c.transport_code, c.proxied);
        // An absent failure compares as the empty string, which matches the rows whose says is
        // empty. The reason is converted back to UTF-8 first.
        EXPECT_EQ(failure ? cp936_to_utf8(page_failure_reason(*failure).view()) : std::string(),
                  c.says)
            << cp936_to_utf8(c.status_text) << " / " << c.transport_code;
    }
}

// These kinds come from no request, so they are built directly rather than through
// page_failure_of, and their lines name no host.
TEST(TrackPageFailureTest, PagesNotAskedForSayWhy) {
    EXPECT_EQ(cp936_to_utf8(page_failure_reason({.kind = PageFailure::Kind::off_site}).view()),
              "曲目页链接指向其他网站，没有读取");
    EXPECT_EQ(
        cp936_to_utf8(page_failure_reason({.kind = PageFailure::Kind::no_media_server}).view()),
        "未设置媒体服务器：请用 --media-base 或“站点…”设置");
}

}  // namespace
}  // namespace vx
