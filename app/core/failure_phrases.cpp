/*
 * Gives the text shown to the user for a failed file operation or connection. errno_phrase looks
 * the error number up in a table and falls back to a generic text carrying the number.
 * connect_failure_from_curl narrows a curl code to a ConnectFailure, which connect_failure_phrase
 * turns into text, empty for unknown.
 */
#include "app/core/failure_phrases.h"

#include <curl/curl.h>

#include <cerrno>
#include <string>

namespace vx {
namespace {

// One error number and its text; several numbers may share one text.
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

// "文件操作失败（错误 " and "）"
constexpr const char* kUnknownErrorOpen =
    "\xCE\xC4\xBC\xFE\xB2\xD9\xD7\xF7\xCA\xA7\xB0\xDC\xA3\xA8\xB4\xED\xCE\xF3 ";
constexpr const char* kUnknownErrorClose = "\xA3\xA9";

}  // namespace

Text errno_phrase(int error) {
    // A linear scan where the first match wins; any number not in the table, 0 included, falls
    // through.
    for (const ErrnoPhrase& entry : kErrnoPhrases) {
        if (entry.error == error) {
            return Text(entry.phrase);
        }
    }
    // For example, error 9999 gives the opening text, then "9999", then the closing text.
    return Text(kUnknownErrorOpen) + Text(std::to_string(error)) + Text(kUnknownErrorClose);
}

Text connect_failure_phrase(ConnectFailure failure) {
    switch (failure) {
        case ConnectFailure::refused:
            return Text("\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8");  // "连接被拒绝"
        case ConnectFailure::timed_out:
            return Text("\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1");  // "连接超时"
        case ConnectFailure::host_not_found:
            return Text("\xD5\xD2\xB2\xBB\xB5\xBD\xB7\xFE\xCE\xF1\xC6\xF7");  // "找不到服务器"
        case ConnectFailure::unknown:
            break;
    }
    // Reached by unknown and by any value outside the listed enumerators, giving an empty Text.
    return {};
}

ConnectFailure connect_failure_from_curl(int curl_code) {
    // Any code not listed, including CURLE_OK, maps to unknown; failing to resolve the proxy
    // counts the same as failing to resolve the host.
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_CONNECT:
            return ConnectFailure::refused;
        case CURLE_OPERATION_TIMEDOUT:
            return ConnectFailure::timed_out;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ConnectFailure::host_not_found;
        default:
            return ConnectFailure::unknown;
    }
}

}  // namespace vx
