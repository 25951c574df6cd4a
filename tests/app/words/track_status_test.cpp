/*
 * Checks the words shown for a track row. pause_caption gives the pause button's label as a
 * QString. status_text, status_tip and is_due all derive from one TrackState value, which holds
 * one of the per-state types. Each case builds that type with only the fields it needs. The status
 * texts come back in code page 936 and are converted to UTF-8 for comparison.
 */
#include "app/words/track_status.h"

#include <gtest/gtest.h>

#include <string_view>

#include "app/words/pause_caption.h"
#include "text/codepage.h"

namespace vx {
namespace {

TEST(PauseCaption, SaysWhatTheButtonWillDo) {
    EXPECT_EQ(pause_caption(PauseToggle::pause), QString::fromUtf8("暂停"));
    EXPECT_EQ(pause_caption(PauseToggle::resume), QString::fromUtf8("继续"));
}

// Each state as the status cell and its tooltip show it, and whether
// Download all takes the row.
TEST(TrackStateTest, TextTipAndDueComeFromTheValue) {
    const struct {
        const char* what;
        TrackState state;
        const char* text;  // UTF-8
        const char* tip;   // UTF-8
        // In this table due is true only for ready, failed and stopped rows. Downloading, paused
        // and done rows are not taken.
        bool due;
    } cases[] = {
        {"unmarked", TrackUnmarked{}, "", "", false},
        {"ready", TrackReady{}, "准备下载", "", true},
        {"downloading, size known", TrackDownloading{37, 100}, "下载中 37%", "", false},
        {"downloading, size unknown", TrackDownloading{1258291, std::nullopt}, "下载中 1.2 MB", "",
         false},
        {"downloading with a speed", TrackDownloading{37, 100, 1.2 * 1024 * 1024},
         "下载中 37% 1.2 MB/s", "", false},
        {"paused", TrackDownloading{37, 100, 640 * 1024.0, true}, "已暂停 37%", "", false},
        {"paused, size unknown", TrackDownloading{1258291, std::nullopt, std::nullopt, true},
         "已暂停 1.2 MB", "", false},
        {"done", TrackDone{}, "下载成功", "", false},
        {"done, unchanged", TrackDone{.unchanged = true}, "下载成功", "已是最新，未重新下载",
         false},
        {"done, tags left", TrackDone{.tags_left = TagsLeft::not_cp936}, "下载成功",
         "标签未修改：标签文字不是 GBK 编码", false},
        {"failed",
         TrackFailed{.failure = failure_of(FailureKind::no_connection, {.curl_code = 7}),
                     .retries = 3},
         "下载失败", "无法连接到服务器：连接被拒绝（已重试 3 次）", true},
        {"failed before any request: no address",
         TrackFailed{.failure = failure_of(FailureKind::bad_address), .no_address = true},
         "下载失败", "没有试听地址", true},
        {"failed before any request: its page",
         TrackFailed{.failure = failure_of(FailureKind::bad_address),
                     .no_address = true,
                     .page = PageFailure{.kind = PageFailure::Kind::off_site}},
         "下载失败", "曲目页链接指向其他网站，没有读取", true},
        {"stopped", TrackStopped{22, 100}, "已停止 22%", "下次下载从 22% 继续", true},
    };
    // In TrackDownloading, speed comes third and the paused flag fourth. With no size, bytes show
    // in MB, so 1258291 bytes reads 1.2 MB. For a failure, the tip joins the failure's phrase and
    // the retry count. no_address replaces it with its own line, and a page failure, when given,
    // replaces that with the page's reason.
    for (const auto& c : cases) {
        // Labels all three checks of a row with its what, so a failure names the state.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp936_to_utf8(status_text(c.state)), c.text);
        EXPECT_EQ(cp936_to_utf8(status_tip(c.state)), c.tip);
        EXPECT_EQ(is_due(c.state), c.due);
    }
}

}  // namespace
}  // namespace vx
