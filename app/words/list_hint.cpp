/*
 * Picks the empty list's hint line from a SearchOutcome's kind. Where the outcome carries a page
 * count, a host with its connect cause, or an HTTP status, that value is appended. found_tracks
 * yields an empty Text, meaning no hint.
 */
#include "app/words/list_hint.h"

#include <string>

#include "app/words/failure_phrases.h"
#include "app/words/translated.h"

namespace vx {
Text empty_list_hint(const SearchOutcome& outcome) {
    using Kind = SearchOutcome::Kind;
    switch (outcome.kind) {
        case Kind::not_searched:
            return translated_text("ListHint", "按「搜索」列出曲目");
        case Kind::searching:
            return translated_text("ListHint", "正在读取列表页…");
        // The page numbers are ASCII digits and go into Text unconverted. For example, page 3 of 7
        // reads "3/7" between the lead-in and the ellipsis.
        case Kind::reading_pages:
            return translated_text("ListHint", "正在读取列表页 ") +
                   Text(std::to_string(outcome.page) + "/" + std::to_string(outcome.pages)) +
                   translated_text("ListHint", "…");
        case Kind::bad_address:
            return translated_text("ListHint", "列表页地址无效");
        case Kind::connect_failed: {
            // The host, then the cause in brackets.
            Text line = translated_text("ListHint", "无法连接 ") + outcome.host;
            const Text cause = connect_failure_phrase(outcome.connect_failure);
            // connect_failure_phrase is empty for unknown, so the brackets are left off rather
            // than shown around nothing.
            if (!cause.empty()) {
                line +=
                    translated_text("ListHint", "（") + cause + translated_text("ListHint", "）");
            }
            return line;
        }
        case Kind::no_response:
            return translated_text("ListHint", "服务器没有响应");
        case Kind::read_failed:
            return translated_text("ListHint", "读取列表页失败");
        case Kind::http_error:
            // The status is appended as plain digits, so 503 reads as the lead-in followed by
            // "503".
            return translated_text("ListHint", "列表页返回 HTTP ") +
                   Text(std::to_string(outcome.http_status));
        case Kind::no_tracks:
            return translated_text("ListHint", "列表页里没有找到曲目");
        // found_tracks falls through to the empty Text, the one outcome with nothing to tell.
        case Kind::found_tracks:
            break;
    }
    return {};
}

}  // namespace vx
