/*
 * Turns failure codes into phrases a user reads. errno values go through a lookup table, while
 * connect failures and libcurl result codes go through switches. Each phrase passes through
 * translated_text under the FailurePhrases context, so an installed catalogue can replace it.
 * Values with no phrase of their own fall back to a lead-in that ends in an opening bracket,
 * followed by the raw number and a closing bracket, which numbered builds. errno_phrase_utf8 turns
 * the code-page-936 result back into UTF-8 for callers that compose UTF-8 text.
 */
#include "app/words/failure_phrases.h"

#include <curl/curl.h>

#include <QtGlobal>
#include <cerrno>
#include <string>

#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

// Pairs an errno value with its untranslated source phrase. QT_TRANSLATE_NOOP only marks the
// literal for lupdate, so translation happens at lookup time.
struct ErrnoPhrase {
    int error;
    const char* phrase;  // its source words, for translated_text
};

// Several errno values share one phrase, such as EDQUOT with ENOSPC and EPERM with EACCES. Lookup
// scans in order and returns the first match.
constexpr ErrnoPhrase kErrnoPhrases[] = {
    {EISDIR, QT_TRANSLATE_NOOP("FailurePhrases", "目标是一个文件夹")},
    {ENOSPC, QT_TRANSLATE_NOOP("FailurePhrases", "磁盘已满")},
    {EDQUOT, QT_TRANSLATE_NOOP("FailurePhrases", "磁盘已满")},
    {EACCES, QT_TRANSLATE_NOOP("FailurePhrases", "权限不足")},
    {EPERM, QT_TRANSLATE_NOOP("FailurePhrases", "权限不足")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("FailurePhrases", "文件名太长")},
    {EROFS, QT_TRANSLATE_NOOP("FailurePhrases", "只读文件系统")},
    // A write fails with these when a folder on the path is missing or is a file.
    {ENOENT, QT_TRANSLATE_NOOP("FailurePhrases", "找不到文件夹")},
    {ENOTDIR, QT_TRANSLATE_NOOP("FailurePhrases", "找不到文件夹")},
    {ETXTBSY, QT_TRANSLATE_NOOP("FailurePhrases", "文件已被占用")},
    {EBUSY, QT_TRANSLATE_NOOP("FailurePhrases", "文件已被占用")},
    {EIO, QT_TRANSLATE_NOOP("FailurePhrases", "磁盘读写出错")},
    {EMFILE, QT_TRANSLATE_NOOP("FailurePhrases", "打开的文件太多")},
    {ENFILE, QT_TRANSLATE_NOOP("FailurePhrases", "打开的文件太多")},
    {ENOMEM, QT_TRANSLATE_NOOP("FailurePhrases", "内存不足")},
    {EFBIG, QT_TRANSLATE_NOOP("FailurePhrases", "文件太大")},
};

// A failure known only by its number, in brackets after what failed.
Text numbered(const Text& what, int number) {
    // The lead-in already holds the opening bracket, so this only appends the digits and the
    // closing bracket. For example, 123 yields the lead-in, then "123", then the bracket.
    return what + Text(std::to_string(number)) + translated_text("FailurePhrases", "）");
}

}  // namespace

Text errno_phrase(int error) {
    for (const ErrnoPhrase& entry : kErrnoPhrases) {
        if (entry.error == error) {
            return translated_text("FailurePhrases", entry.phrase);
        }
    }
    // Any errno missing from the table, including 0 or a negative value, ends up here with its
    // number kept.
    return numbered(translated_text("FailurePhrases", "文件操作失败（错误 "), error);
}

std::string errno_phrase_utf8(int error) {
    // The phrase comes back in code page 936 from translated_text, and this converts it to UTF-8
    // instead of keeping a second path to the words.
    return cp936_to_utf8(errno_phrase(error).str());
}

Text connect_failure_phrase(ConnectFailure failure) {
    switch (failure) {
        case ConnectFailure::refused:
            return translated_text("FailurePhrases", "连接被拒绝");
        case ConnectFailure::timed_out:
            return translated_text("FailurePhrases", "连接超时");
        case ConnectFailure::host_not_found:
            return translated_text("FailurePhrases", "找不到服务器");
        case ConnectFailure::tls_failed:
            return translated_text("FailurePhrases", "安全连接失败");
        case ConnectFailure::proxy_refused:
            return translated_text("FailurePhrases", "代理服务器拒绝连接");
        case ConnectFailure::proxy_not_found:
            return translated_text("FailurePhrases", "找不到代理服务器");
        case ConnectFailure::proxy_credentials:
            return translated_text("FailurePhrases", "代理服务器要求身份验证");
        case ConnectFailure::proxy_rejected:
            return translated_text("FailurePhrases", "代理服务器拒绝了请求");
        // unknown breaks out to an empty Text. Callers test it with empty() and then leave the
        // bracketed cause out.
        case ConnectFailure::unknown:
            break;
    }
    return {};
}

Text transfer_failure_phrase(int curl_code) {
    // The code arrives as an int, which keeps the header free of libcurl types, and it is cast
    // back here to switch on it.
    switch (static_cast<CURLcode>(curl_code)) {
        // Receive, send and partial-file errors all mean the server broke off mid-transfer, so
        // they share one phrase.
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return translated_text("FailurePhrases", "连接被服务器中断");
        case CURLE_GOT_NOTHING:
            return translated_text("FailurePhrases", "服务器没有返回数据");
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return translated_text("FailurePhrases", "服务器的回应无法识别");
        case CURLE_TOO_MANY_REDIRECTS:
            return translated_text("FailurePhrases", "转向次数过多");
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            // The address itself was checked before the request.
            return translated_text("FailurePhrases", "转向的地址无法使用");
        default:
            break;
    }
    // Every code not listed, such as CURLE_OPERATION_TIMEDOUT, lands here and shows its number.
    return numbered(translated_text("FailurePhrases", "传输出错（错误 "), curl_code);
}

}  // namespace vx
