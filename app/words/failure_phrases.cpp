#include "app/words/failure_phrases.h"

#include <curl/curl.h>

#include <cerrno>
#include <string>

#include "text/codepage.h"

namespace vx {
namespace {

Text shown_text(const char* utf8) {
    return Text(utf8_to_cp936(utf8));
}

struct ErrnoPhrase {
    int error;
    const char* phrase;
};

// Texts in code page 936; each comment gives the text.
constexpr ErrnoPhrase kErrnoPhrases[] = {
    // "目标是一个文件夹"
    {EISDIR, "\xC4\xBF\xB1\xEA\xCA\xC7\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0"},
    // "磁盘已满"
    {ENOSPC, "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA"},
    {EDQUOT, "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA"},
    // "权限不足"
    {EACCES, "\xC8\xA8\xCF\xDE\xB2\xBB\xD7\xE3"},
    {EPERM, "\xC8\xA8\xCF\xDE\xB2\xBB\xD7\xE3"},
    // "文件名太长"
    {ENAMETOOLONG, "\xCE\xC4\xBC\xFE\xC3\xFB\xCC\xAB\xB3\xA4"},
    // "只读文件系统"
    {EROFS, "\xD6\xBB\xB6\xC1\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3"},
    // "找不到文件夹": a write fails with these when a folder on the path is
    // missing or is a file.
    {ENOENT, "\xD5\xD2\xB2\xBB\xB5\xBD\xCE\xC4\xBC\xFE\xBC\xD0"},
    {ENOTDIR, "\xD5\xD2\xB2\xBB\xB5\xBD\xCE\xC4\xBC\xFE\xBC\xD0"},
    // "文件已被占用"
    {ETXTBSY, "\xCE\xC4\xBC\xFE\xD2\xD1\xB1\xBB\xD5\xBC\xD3\xC3"},
    {EBUSY, "\xCE\xC4\xBC\xFE\xD2\xD1\xB1\xBB\xD5\xBC\xD3\xC3"},
    // "磁盘读写出错"
    {EIO, "\xB4\xC5\xC5\xCC\xB6\xC1\xD0\xB4\xB3\xF6\xB4\xED"},
    // "打开的文件太多"
    {EMFILE, "\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0"},
    {ENFILE, "\xB4\xF2\xBF\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0"},
    // "内存不足"
    {ENOMEM, "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3"},
    // "文件太大"
    {EFBIG, "\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3"},
};

// "文件操作失败（错误 ", "传输出错（错误 " and "）"
constexpr const char* kUnknownErrorOpen =
    "\xCE\xC4\xBC\xFE\xB2\xD9\xD7\xF7\xCA\xA7\xB0\xDC\xA3\xA8\xB4\xED\xCE\xF3 ";
constexpr const char* kTransferErrorOpen =
    "\xB4\xAB\xCA\xE4\xB3\xF6\xB4\xED\xA3\xA8\xB4\xED\xCE\xF3 ";
constexpr const char* kErrorClose = "\xA3\xA9";

// "连接被服务器中断"
constexpr const char* kConnectionBroken =
    "\xC1\xAC\xBD\xD3\xB1\xBB\xB7\xFE\xCE\xF1\xC6\xF7\xD6\xD0\xB6\xCF";

}  // namespace

Text errno_phrase(int error) {
    for (const ErrnoPhrase& entry : kErrnoPhrases) {
        if (entry.error == error) {
            return Text(entry.phrase);
        }
    }
    return Text(kUnknownErrorOpen) + Text(std::to_string(error)) + Text(kErrorClose);
}

Text connect_failure_phrase(ConnectFailure failure) {
    switch (failure) {
        case ConnectFailure::refused:
            return Text("\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8");  // "连接被拒绝"
        case ConnectFailure::timed_out:
            return Text("\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1");  // "连接超时"
        case ConnectFailure::host_not_found:
            return Text("\xD5\xD2\xB2\xBB\xB5\xBD\xB7\xFE\xCE\xF1\xC6\xF7");  // "找不到服务器"
        case ConnectFailure::tls_failed:
            return Text("\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC");  // "安全连接失败"
        case ConnectFailure::proxy_refused:
            return shown_text("代理服务器拒绝连接");
        case ConnectFailure::proxy_not_found:
            return shown_text("找不到代理服务器");
        case ConnectFailure::proxy_credentials:
            return shown_text("代理服务器要求身份验证");
        case ConnectFailure::proxy_rejected:
            return shown_text("代理服务器拒绝了请求");
        case ConnectFailure::unknown:
            break;
    }
    return {};
}

Text transfer_failure_phrase(int curl_code) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return Text(kConnectionBroken);
        case CURLE_GOT_NOTHING:
            // "服务器没有返回数据"
            return Text("\xB7\xFE\xCE\xF1\xC6\xF7\xC3\xBB\xD3\xD0\xB7\xB5\xBB\xD8\xCA\xFD\xBE\xDD");
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            // "服务器的回应无法识别"
            return Text(
                "\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xBB\xD8\xD3\xA6\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0");
        case CURLE_TOO_MANY_REDIRECTS:
            return Text("\xD7\xAA\xCF\xF2\xB4\xCE\xCA\xFD\xB9\xFD\xB6\xE0");  // "转向次数过多"
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            // "转向的地址无法使用": the address itself was checked before the request
            return Text("\xD7\xAA\xCF\xF2\xB5\xC4\xB5\xD8\xD6\xB7\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3");
        default:
            break;
    }
    return Text(kTransferErrorOpen) + Text(std::to_string(curl_code)) + Text(kErrorClose);
}

}  // namespace vx
