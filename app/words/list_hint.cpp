#include "app/words/list_hint.h"

#include "app/words/failure_phrases.h"

#include <string>

namespace vx {
Text empty_list_hint(const SearchOutcome& outcome) {
    // Texts in code page 936; each comment gives the text.
    using Kind = SearchOutcome::Kind;
    switch (outcome.kind) {
        case Kind::not_searched:
            // "按「搜索」列出曲目"
            return Text("\xB0\xB4\xA1\xB8\xCB\xD1\xCB\xF7\xA1\xB9\xC1\xD0\xB3\xF6\xC7\xFA\xC4\xBF");
        case Kind::searching:
            // "正在读取列表页…"
            return Text("\xD5\xFD\xD4\xDA\xB6\xC1\xC8\xA1\xC1\xD0\xB1\xED\xD2\xB3\xA1\xAD");
        case Kind::reading_pages:
            // "正在读取列表页 " + page "/" pages + "…"
            return Text("\xD5\xFD\xD4\xDA\xB6\xC1\xC8\xA1\xC1\xD0\xB1\xED\xD2\xB3 ") +
                   Text(std::to_string(outcome.page) + "/" + std::to_string(outcome.pages)) +
                   Text("\xA1\xAD");
        case Kind::bad_address:
            // "列表页地址无效"
            return Text("\xC1\xD0\xB1\xED\xD2\xB3\xB5\xD8\xD6\xB7\xCE\xDE\xD0\xA7");
        case Kind::connect_failed: {
            // "无法连接 " + host, then the cause in "（" and "）"
            Text line = Text("\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3 ") + outcome.host;
            const Text cause = connect_failure_phrase(outcome.connect_failure);
            if (!cause.empty()) {
                line += Text("\xA3\xA8") + cause + Text("\xA3\xA9");
            }
            return line;
        }
        case Kind::no_response:
            // "服务器没有响应"
            return Text("\xB7\xFE\xCE\xF1\xC6\xF7\xC3\xBB\xD3\xD0\xCF\xEC\xD3\xA6");
        case Kind::read_failed:
            // "读取列表页失败"
            return Text("\xB6\xC1\xC8\xA1\xC1\xD0\xB1\xED\xD2\xB3\xCA\xA7\xB0\xDC");
        case Kind::http_error:
            // "列表页返回 HTTP " + the status
            return Text("\xC1\xD0\xB1\xED\xD2\xB3\xB7\xB5\xBB\xD8 HTTP ") +
                   Text(std::to_string(outcome.http_status));
        case Kind::no_tracks:
            // "列表页里没有找到曲目"
            return Text(
                "\xC1\xD0\xB1\xED\xD2\xB3\xC0\xEF\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xC7\xFA\xC4\xBF");
        case Kind::found_tracks:
            break;
    }
    return {};
}

}  // namespace vx
