/*
 * Explains why a track page gave no MP3 address. page_failure_reason answers off-site links and a
 * missing media server directly. For an unread page it names the host and asks cause_of, which
 * tries in turn a proxy failure, the outcome's kind or HTTP status, and a connect failure read
 * from the transport code.
 */
#include "app/words/track_page_failure.h"

#include <curl/curl.h>

#include <string>

#include "app/words/failure_phrases.h"
#include "app/words/translated.h"

namespace vx {
namespace {

// What went wrong, after the host.
Text cause_of(const WebAccessOutcome& call, int transport_code, bool proxied) {
    using Kind = WebAccessOutcome::Kind;
    // Through a proxy, proxy_failure gets the first say, so the proxy's own refusal or demand for
    // credentials is named before the outcome's kind is examined.
    if (proxied) {
        if (const ConnectFailure failure = proxy_failure(transport_code, 0);
            failure != ConnectFailure::unknown) {
            return connect_failure_phrase(failure);
        }
    }
    const ConnectFailure failure = connect_failure_from_curl(transport_code);
    switch (call.kind) {
        case Kind::answered:
            // 404 and 410 read as a missing page with the status in brackets. Any other answered
            // status, for example 500, gives the plain HTTP status.
            if (call.http_status == 404 || call.http_status == 410) {
                return translated_text("TrackPageFailure", "页面不存在（HTTP ") +
                       Text(std::to_string(call.http_status)) +
                       translated_text("TrackPageFailure", "）");
            }
            return translated_text("TrackPageFailure", "返回 HTTP ") +
                   Text(std::to_string(call.http_status));
        case Kind::no_response:
        case Kind::read_failed:
            // A timeout found in the transport code outranks the no-response or interrupted-read
            // wording, because it says more exactly what happened.
            if (failure == ConnectFailure::timed_out) {
                return connect_failure_phrase(failure);
            }
            return call.kind == Kind::no_response
                       ? translated_text("TrackPageFailure", "服务器没有响应")
                       : translated_text("TrackPageFailure", "读取中断");
        case Kind::bad_address:
            return translated_text("TrackPageFailure", "地址无效");
        case Kind::send_failed:
        case Kind::headers_refused:
        case Kind::unknown:
            break;
    }
    // The request never went out, for no reason the transport named (a
    // redirect off the site, for one).
    const Text phrase = connect_failure_phrase(failure);
    // When the transport code names no connect failure either, the phrase is empty and the generic
    // "request not sent" wording is used instead.
    return phrase.empty() ? translated_text("TrackPageFailure", "请求没有发出") : phrase;
}

}  // namespace

Text page_failure_reason(const PageFailure& failure) {
    switch (failure.kind) {
        case PageFailure::Kind::off_site:
            return translated_text("TrackPageFailure", "曲目页链接指向其他网站，没有读取");
        case PageFailure::Kind::no_media_server:
            return translated_text("TrackPageFailure",
                                   "未设置媒体服务器：请用 --media-base 或“站点…”设置");
        case PageFailure::Kind::unread:
            break;
    }
    // The unread case and any unlisted kind end here, giving the host, a separator, then
    // cause_of's reason.
    return translated_text("TrackPageFailure", "无法读取曲目页 ") + Text(failure.host) +
           translated_text("TrackPageFailure", "：") +
           cause_of(failure.call, failure.transport_code, failure.proxied);
}

}  // namespace vx
