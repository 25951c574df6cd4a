/*
 * Checks the phrases shown to users for failures: errno_phrase for system error numbers,
 * playlist_note for the result of saving a playlist, and the mapping from curl result codes to
 * ConnectFailure values and their phrases, both for direct connections and through a proxy. The
 * functions return code page 936 Text, so expected texts are written in UTF-8 and converted by the
 * cp936 helper first. playlist_note is the exception, compared against plain UTF-8 strings. Each
 * test walks a table and streams the input with a failing row.
 */
#include "app/words/failure_phrases.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/words/playlist_words.h"
#include "text/codepage.h"

namespace vx {
namespace {

// The expected texts are written as UTF-8 here, so that a wrong byte in the
// code's code page 936 escapes shows.
Text cp936(std::string_view utf8) {
    return Text(utf8_to_cp936(utf8));
}

TEST(ErrnoPhrase, EveryKnownErrorHasItsPhrase) {
    // Several numbers share one phrase (ENOSPC and EDQUOT, EACCES and EPERM, ENOENT and ENOTDIR,
    // ETXTBSY and EBUSY, EMFILE and ENFILE), so each member of a pair gets its own row.
    const struct {
        int error;
        std::string_view phrase;
    } cases[] = {
        {EISDIR, "目标是一个文件夹"}, {ENOSPC, "磁盘已满"},       {EDQUOT, "磁盘已满"},
        {EACCES, "权限不足"},         {EPERM, "权限不足"},        {ENAMETOOLONG, "文件名太长"},
        {EROFS, "只读文件系统"},      {ENOENT, "找不到文件夹"},   {ENOTDIR, "找不到文件夹"},
        {ETXTBSY, "文件已被占用"},    {EBUSY, "文件已被占用"},    {EIO, "磁盘读写出错"},
        {EMFILE, "打开的文件太多"},   {ENFILE, "打开的文件太多"}, {ENOMEM, "内存不足"},
        {EFBIG, "文件太大"},
    };
    for (const auto& c : cases) {
        // The errno value labels a failing row, since the phrase alone would not show which of two
        // numbers that share it broke.
        EXPECT_EQ(errno_phrase(c.error), cp936(c.phrase)) << "errno " << c.error;
    }
}

TEST(PlaylistNote, SaysWhatBecameOfThePlaylistInTheUsersWords) {
    // A path with non-ASCII characters shows that the file name is carried into the note
    // unchanged.
    const std::filesystem::path file = "/music/列表.m3u8";
    const struct {
        PlaylistSaving saving;
        std::string note;
    } cases[] = {
        {{.kind = PlaylistSaving::Kind::written, .file = file}, "已保存播放列表：/music/列表.m3u8"},
        {{.kind = PlaylistSaving::Kind::failed, .file = file, .system_error = ENOSPC},
         "没有保存播放列表：/music/列表.m3u8：磁盘已满"},
        {{.kind = PlaylistSaving::Kind::failed, .file = file, .system_error = EXDEV},
         "没有保存播放列表：/music/列表.m3u8：文件操作失败（错误 " + std::to_string(EXDEV) + "）"},
    };
    // The failed rows show the note as a prefix, the path and errno_phrase's text joined by
    // full-width colons, and EXDEV, which has no phrase of its own, keeps its number.
    for (const auto& c : cases) {
        EXPECT_EQ(playlist_note(c.saving), c.note);
    }
}

TEST(ErrnoPhrase, AnUnknownErrorKeepsItsNumber) {
    // The expected text is built with std::to_string so it holds whatever value the platform gives
    // EXDEV.
    EXPECT_EQ(errno_phrase(EXDEV), cp936("文件操作失败（错误 " + std::to_string(EXDEV) + "）"));
    // Zero and a negative number are in no table either, and fall to the same fallback text with
    // the number printed as it is, sign included.
    EXPECT_EQ(errno_phrase(0), cp936("文件操作失败（错误 0）"));
    EXPECT_EQ(errno_phrase(-7), cp936("文件操作失败（错误 -7）"));
}

// The phrase is taken from the returned ConnectFailure, so both steps are tested together. Both
// TLS codes fold into tls_failed, and CURLE_OK or a code with no mapping gives unknown, whose
// phrase is empty.
TEST(ConnectFailure, CurlCodesAndTheirPhrases) {
    const struct {
        CURLcode code;
        ConnectFailure failure;
        std::string_view phrase;
    } cases[] = {
        {CURLE_COULDNT_CONNECT, ConnectFailure::refused, "连接被拒绝"},
        {CURLE_OPERATION_TIMEDOUT, ConnectFailure::timed_out, "连接超时"},
        {CURLE_COULDNT_RESOLVE_HOST, ConnectFailure::host_not_found, "找不到服务器"},
        {CURLE_COULDNT_RESOLVE_PROXY, ConnectFailure::proxy_not_found, "找不到代理服务器"},
        {CURLE_SSL_CONNECT_ERROR, ConnectFailure::tls_failed, "安全连接失败"},
        {CURLE_PEER_FAILED_VERIFICATION, ConnectFailure::tls_failed, "安全连接失败"},
        {CURLE_OK, ConnectFailure::unknown, ""},
        {CURLE_RECV_ERROR, ConnectFailure::unknown, ""},
    };
    for (const auto& c : cases) {
        const ConnectFailure failure = connect_failure_from_curl(c.code);
        EXPECT_EQ(failure, c.failure) << "curl code " << c.code;
        EXPECT_EQ(connect_failure_phrase(failure), cp936(c.phrase)) << "curl code " << c.code;
    }
}

// Through a proxy, what failed is named as the proxy's: the connection that
// was refused was to the proxy, and a 407 is the proxy asking who it is.
TEST(ConnectFailure, AProxysOwnFailuresAreNamedAsSuch) {
    const struct {
        CURLcode code;
        long status;
        std::string_view phrase;
    } cases[] = {
        {CURLE_COULDNT_CONNECT, 0, "代理服务器拒绝连接"},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, "找不到代理服务器"},
        {CURLE_OK, 407, "代理服务器要求身份验证"},
        {CURLE_PROXY, 0, "代理服务器拒绝了请求"},
        {CURLE_OK, 404, ""},  // the server's own answer
        {CURLE_RECV_ERROR, 0, ""},
    };
    // proxy_failure reads the curl code and the HTTP status together. A refused connection gets a
    // phrase different from the direct refused one, CURLE_OK with 407 names the proxy's demand,
    // and 404 is left to the server, giving no phrase.
    for (const auto& c : cases) {
        EXPECT_EQ(connect_failure_phrase(proxy_failure(c.code, c.status)), cp936(c.phrase))
            << "curl code " << c.code << ", status " << c.status;
    }
}

}  // namespace
}  // namespace vx
