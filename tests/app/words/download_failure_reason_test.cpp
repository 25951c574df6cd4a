/*
 * Checks the tooltip text that download_failure_reason gives a row whose fetch failed, run through
 * track_failed and turned from CP936 back into UTF-8 so it can be compared with UTF-8 literals.
 * Each test builds a FileFetchResult with failed, which sets the HTTP status and attaches a
 * failure of one kind with an optional errno and curl code; reason_of then yields the text. The
 * cases cover each kind with and without a system or curl detail, a body cut short, the start of a
 * refused body, and failures reached through a proxy.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "app/words/download_status.h"
#include "text/codepage.h"

namespace vx {
namespace {

// The tooltip of a row whose fetch ended with `result`, as the worker makes it.
std::string reason_of(const FileFetchResult& result, bool proxied = false) {
    return cp936_to_utf8(download_failure_reason(track_failed(result, proxied, 0)).view());
}

// A zero errno or curl code means no detail, so the tooltip is the kind's bare wording; for
// example write_failed with no errno gives only "无法写入文件".
FileFetchResult failed(FailureKind kind, int system_error = 0, int curl_code = 0, long status = 0) {
    FileFetchResult result;
    result.status = status;
    return with_failure(std::move(result),
                        failure_of(kind, {.system_error = system_error, .curl_code = curl_code}));
}

// An errno or curl code with no wording of its own falls back to its number: EXDEV shows "错误 18"
// and CURLE_ABORTED_BY_CALLBACK shows "错误 42". A kind outside the enum, 999, gives the generic
// "下载失败".
TEST(DownloadFailureReason, KindAndWhatTheSystemSaidGiveTheTooltip) {
    const struct {
        FileFetchResult result;
        const char* tip;  // UTF-8
    } cases[] = {
        {failed(FailureKind::write_failed, EISDIR), "无法写入文件：目标是一个文件夹"},
        {failed(FailureKind::write_failed, EACCES), "无法写入文件：权限不足"},
        {failed(FailureKind::write_failed, ENOENT), "无法写入文件：找不到文件夹"},
        {failed(FailureKind::write_failed, EXDEV), "无法写入文件：文件操作失败（错误 18）"},
        {failed(FailureKind::write_failed), "无法写入文件"},
        {failed(FailureKind::disk_full, ENOSPC), "无法写入文件：磁盘已满"},
        {failed(FailureKind::disk_full), "磁盘空间不足：须保留 100 MB"},
        {failed(FailureKind::no_connection, 0, CURLE_COULDNT_CONNECT),
         "无法连接到服务器：连接被拒绝"},
        {failed(FailureKind::no_connection, 0, CURLE_COULDNT_RESOLVE_HOST),
         "无法连接到服务器：找不到服务器"},
        {failed(FailureKind::no_connection, 0, CURLE_OPERATION_TIMEDOUT),
         "无法连接到服务器：连接超时"},
        {failed(FailureKind::no_connection, 0, CURLE_SSL_CONNECT_ERROR),
         "无法连接到服务器：安全连接失败"},
        {failed(FailureKind::no_connection, 0, CURLE_PEER_FAILED_VERIFICATION),
         "无法连接到服务器：安全连接失败"},
        {failed(FailureKind::no_connection), "无法连接到服务器"},
        {failed(FailureKind::connection_reset, 0, CURLE_RECV_ERROR), "连接被服务器中断"},
        {failed(FailureKind::connection_reset, 0, CURLE_GOT_NOTHING), "服务器没有返回数据"},
        {failed(FailureKind::connection_reset, 0, CURLE_WEIRD_SERVER_REPLY),
         "服务器的回应无法识别"},
        {failed(FailureKind::connection_reset, 0, CURLE_ABORTED_BY_CALLBACK),
         "传输出错（错误 42）"},
        {failed(FailureKind::connection_reset), "连接被服务器中断"},
        {failed(FailureKind::bad_address), "试听地址无效"},
        {failed(FailureKind::bad_address, 0, CURLE_UNSUPPORTED_PROTOCOL, 302),
         "转向的地址无法使用"},
        {failed(FailureKind::http_status, 0, 0, 404), "服务器拒绝：HTTP 404"},
        {failed(FailureKind::http_status, 0, CURLE_TOO_MANY_REDIRECTS, 302), "转向次数过多"},
        {failed(FailureKind::timed_out), "连接超时：服务器长时间没有发送数据"},
        {failed(FailureKind::too_slow), "速度过慢：一分钟内每秒不足 1 KB"},
        {failed(FailureKind::target_busy), "同名文件正在由另一个下载写入"},
        {failed(FailureKind::too_large), "文件过大：超过 4 GB"},
        {failed(FailureKind::empty_body), "服务器返回空文件，已保留原有文件"},
        {failed(FailureKind::no_target), "曲名无法用作文件名"},
        {failed(FailureKind::not_audio), "下载的不是音频文件"},
        {failed(FailureKind::incomplete_answer), "服务器返回了不完整的内容"},
        {failed(FailureKind::web_page), "服务器返回了网页而不是 MP3 文件"},
        {failed(FailureKind::replaced_on_save), "保存时文件被替换"},
        {failed(static_cast<FailureKind>(999)), "下载失败"},
    };
    for (const auto& c : cases) {
        // Several rows share a kind, so a mismatch prints the kind, errno and curl code to tell
        // them apart.
        EXPECT_EQ(reason_of(c.result), c.tip)
            << static_cast<int>(c.result.failure->kind) << " errno "
            << c.result.failure->system_error << " curl " << c.result.failure->curl_code;
    }
}

TEST(DownloadFailureReason, ACutOffBodySaysHowFarItGot) {
    FileFetchResult result = failed(FailureKind::cut_off, 0, CURLE_PARTIAL_FILE);
    // 3 << 20 is 3,145,728 bytes, shown as "3.0 MB"; with no total set, only the received part is
    // given.
    result.received = 3 << 20;
    EXPECT_EQ(reason_of(result), "传输中断：收到 3.0 MB");
    // Once the total is known, here 10 << 20 bytes, the tooltip adds it after a comma.
    result.total = 10 << 20;
    EXPECT_EQ(reason_of(result), "传输中断：收到 3.0 MB，共 10.0 MB");
}

// A body refused as not audio shows its label and its first bytes, every
// byte a terminal or a tooltip could take for something else escaped.
TEST(DownloadFailureReason, ABodyThatIsNotAudioShowsItsLabelAndStart) {
    FileFetchResult result = failed(FailureKind::not_audio);
    // The length of 33 is given so the trailing NUL byte is kept. The expected text shows CR, LF,
    // ESC, 0xFF, 0xFE, NUL and the backslash as \xNN, while printable ASCII such as quotes and
    // brackets stays as it is.
    result.failure->refused =
        RefusedBody{"application/octet-stream",
                    std::string("{\"error\":\"rate\\limited\"}\r\n\x1B[2J\xFF\xFE\0", 33)};
    EXPECT_EQ(reason_of(result),
              "下载的不是音频文件（Content-Type：application/octet-stream；开头："
              "{\"error\":\"rate\\x5Climited\"}\\x0D\\x0A\\x1B[2J\\xFF\\xFE\\x00）");
    // An empty Content-Type reads as "未给出" in place of a label.
    result.failure->refused = RefusedBody{"", "<html>"};
    EXPECT_EQ(reason_of(result), "下载的不是音频文件（Content-Type：未给出；开头：<html>）");
}

// Through a proxy, the proxy's failures say so; the server's own answers
// and every other failure read as without one.
TEST(DownloadFailureReason, AProxysFailureIsTheProxys) {
    // When proxied is true, a refused connection is blamed on the proxy and a 407 reads as the
    // proxy asking for authentication. A 404 still reads as the server's, and the same connect
    // failure without a proxy keeps the plain wording.
    EXPECT_EQ(reason_of(failed(FailureKind::no_connection, 0, CURLE_COULDNT_CONNECT), true),
              "代理服务器拒绝连接");
    EXPECT_EQ(reason_of(failed(FailureKind::http_status, 0, 0, 407), true),
              "代理服务器要求身份验证");
    EXPECT_EQ(reason_of(failed(FailureKind::http_status, 0, 0, 404), true), "服务器拒绝：HTTP 404");
    EXPECT_EQ(reason_of(failed(FailureKind::no_connection, 0, CURLE_COULDNT_CONNECT), false),
              "无法连接到服务器：连接被拒绝");
}

}  // namespace
}  // namespace vx
