#include "app/words/download_status.h"

#include <cstdio>
#include <string>

#include "app/words/failure_phrases.h"
#include "app/words/track_page_failure.h"
#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

std::string megabytes(std::uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buffer;
}

// The reasons are written here in UTF-8 and stored as the list stores every
// text, in code page 936.
Text shown(const std::string& utf8) {
    return Text(utf8_to_cp936(utf8));
}

// "无法连接到服务器", with the cause when curl named one: "：连接被拒绝".
Text no_connection_reason(int curl_code) {
    Text reason = translated_text("DownloadStatus", "无法连接到服务器");
    const Text cause = connect_failure_phrase(connect_failure_from_curl(curl_code));
    if (!cause.empty()) {
        reason += translated_text("DownloadStatus", "：") + cause;
    }
    return reason;
}

// "无法写入文件", with the system's cause when there is one: "：目标是一个文件夹".
Text write_failure_reason(int system_error) {
    Text reason = translated_text("DownloadStatus", "无法写入文件");
    if (system_error != 0) {
        reason += translated_text("DownloadStatus", "：") + errno_phrase(system_error);
    }
    return reason;
}

// A server's bytes as text anyone can read back: printable ASCII as it is,
// every other byte (and the backslash) as \xNN.
std::string escaped_bytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            out += escaped;
        }
    }
    return out;
}

// "下载的不是音频文件", then what the response was labelled and how it began.
Text not_audio_reason(const std::optional<RefusedBody>& refused) {
    Text reason = translated_text("DownloadStatus", "下载的不是音频文件");
    if (!refused) {
        return reason;
    }
    constexpr std::size_t kShownTypeBytes = 100;
    const Text type =
        refused->content_type.empty()
            ? translated_text("DownloadStatus", "未给出")
            : shown(escaped_bytes(
                  std::string_view(refused->content_type).substr(0, kShownTypeBytes)));
    reason += translated_text("DownloadStatus", "（Content-Type：") + type +
              translated_text("DownloadStatus", "；开头：") +
              shown(escaped_bytes(refused->first_bytes)) + translated_text("DownloadStatus", "）");
    return reason;
}

}  // namespace

Text download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total) {
    // One word: the words after it are found past its first space.
    std::string text(translated_text("DownloadStatus", "下载中").view());
    text += ' ';
    if (total && *total > 0) {
        const std::uint64_t percent = std::min<std::uint64_t>(received * 100 / *total, 100);
        text += std::to_string(percent) + "%";
    } else {
        text += megabytes(received);
    }
    return Text(std::move(text));
}

namespace {

// "（已重试 3 次）", said after the reason of a failure tried again and again.
Text retried_note(int times) {
    return translated_text("DownloadStatus", "（已重试 ") + Text(std::to_string(times)) +
           translated_text("DownloadStatus", " 次）");
}

Text fetch_failure_reason(const TrackFailed& result) {
    const Failure& failure = result.failure;
    if (result.proxied) {
        const Text cause =
            connect_failure_phrase(proxy_failure(failure.curl_code, failure.http_status));
        if (!cause.empty()) {
            return cause;
        }
    }
    switch (failure.kind) {
        case FailureKind::stopped:
            return {};
        case FailureKind::bad_address:
            // With a curl code, a redirect led somewhere the fetch does not go.
            return failure.curl_code != 0 ? transfer_failure_phrase(failure.curl_code)
                                          : translated_text("DownloadStatus", "试听地址无效");
        case FailureKind::no_target:
            return unusable_name_reason();
        case FailureKind::no_connection:
            return no_connection_reason(failure.curl_code);
        case FailureKind::connection_reset:
            return failure.curl_code != 0 ? transfer_failure_phrase(failure.curl_code)
                                          : translated_text("DownloadStatus", "连接被服务器中断");
        case FailureKind::cut_off:
            if (result.total) {
                return translated_text("DownloadStatus", "传输中断：收到 ") +
                       Text(megabytes(result.received)) +
                       translated_text("DownloadStatus", "，共 ") + Text(megabytes(*result.total));
            }
            return translated_text("DownloadStatus", "传输中断：收到 ") +
                   Text(megabytes(result.received));
        case FailureKind::timed_out:
        case FailureKind::out_of_time:
            return translated_text("DownloadStatus", "连接超时：服务器长时间没有发送数据");
        case FailureKind::too_slow:
            return translated_text("DownloadStatus", "速度过慢：一分钟内每秒不足 1 KB");
        case FailureKind::http_status:
            if (failure.curl_code != 0) {
                return transfer_failure_phrase(failure.curl_code);  // too many redirects
            }
            return translated_text("DownloadStatus", "服务器拒绝：HTTP ") +
                   Text(std::to_string(failure.http_status));
        case FailureKind::too_large:
            return translated_text("DownloadStatus", "文件过大：超过 4 GB");
        case FailureKind::disk_full:
            // A write the system refused, or one the free-space floor held back.
            return failure.system_error != 0
                       ? write_failure_reason(failure.system_error)
                       : translated_text("DownloadStatus", "磁盘空间不足：须保留 100 MB");
        case FailureKind::write_failed:
            return write_failure_reason(failure.system_error);
        case FailureKind::target_busy:
            return translated_text("DownloadStatus", "同名文件正在由另一个下载写入");
        case FailureKind::empty_body:
            return translated_text("DownloadStatus", "服务器返回空文件，已保留原有文件");
        case FailureKind::incomplete_answer:
            return translated_text("DownloadStatus", "服务器返回了不完整的内容");
        case FailureKind::web_page:
            return translated_text("DownloadStatus", "服务器返回了网页而不是 MP3 文件");
        case FailureKind::not_audio:
            return not_audio_reason(failure.refused);
        case FailureKind::replaced_on_save:
            return translated_text("DownloadStatus", "保存时文件被替换");
    }
    return translated_text("DownloadStatus", "下载失败");
}

}  // namespace

Text download_failure_reason(const TrackFailed& failed) {
    // A row with nothing to fetch says why: its page, or that it had no address.
    if (failed.no_address) {
        return failed.page ? page_failure_reason(*failed.page) : no_address_reason();
    }
    Text reason = fetch_failure_reason(failed);
    if (failed.retries > 0) {
        reason += retried_note(failed.retries);
    }
    return reason;
}

Text unchanged_note() {
    return translated_text("DownloadStatus", "已是最新，未重新下载");
}

Text tags_left_note(TagsLeft why) {
    switch (why) {
        case TagsLeft::unreadable:
            return translated_text("DownloadStatus", "标签未修改：无法读取文件的标签或音频");
        case TagsLeft::not_cp936:
            return translated_text("DownloadStatus", "标签未修改：标签文字不是 GBK 编码");
    }
    return translated_text("DownloadStatus", "标签未修改");
}

Text unusable_name_reason() {
    return translated_text("DownloadStatus", "曲名无法用作文件名");
}

Text no_address_reason() {
    return translated_text("DownloadStatus", "没有试听地址");
}

}  // namespace vx
