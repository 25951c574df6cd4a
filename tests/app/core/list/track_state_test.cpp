/*
 * Checks the fixed status texts and pause captions, which are stored as code page 936 bytes, and
 * what each TrackState value yields through status_text, status_tip and is_due.
 */
#include "app/core/list/track_state.h"

#include <gtest/gtest.h>

#include <string_view>

#include "app/core/run/control_values.h"
#include "text/codepage.h"

namespace vx {
namespace {

// The texts the list shows, written out here rather than taken from the
// constants under test.
TEST(TrackStateTextsTest, StatusTextsAndCaptionsAreTheirCodePage936Bytes) {
    struct Case {
        const char* name;
        std::string_view constant;
        std::string_view bytes;
    };
    const Case cases[] = {
        {"ready", kStatusReady, "\xD7\xBC\xB1\xB8\xCF\xC2\xD4\xD8"},    // 准备下载
        {"done", kStatusDone, "\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6"},      // 下载成功
        {"failed", kStatusFailed, "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC"},  // 下载失败
        {"pause", kCaptionPause, "\xD4\xDD\xCD\xA3"},                   // 暂停
        {"continue", kCaptionContinue, "\xBC\xCC\xD0\xF8"},             // 继续
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.bytes) << c.name;
    }
    // pause_caption maps PauseToggle::pause to the pause caption and resume to the continue
    // caption.
    EXPECT_EQ(pause_caption(PauseToggle::pause), Text(kCaptionPause));
    EXPECT_EQ(pause_caption(PauseToggle::resume), Text(kCaptionContinue));
}

// Each state as the status cell and its tooltip show it, and whether
// Download all takes the row.
TEST(TrackStateTest, TextTipAndDueComeFromTheValue) {
    // The reason is written in UTF-8 and converted here because the tip is compared in the list's
    // own code page.
    const Text reason(utf8_to_cp936("无法连接到服务器"));
    const struct {
        const char* what;
        TrackState state;
        const char* text;  // UTF-8
        Text tip;
        bool due;
    } cases[] = {
        {"unmarked", TrackUnmarked{}, "", {}, false},
        {"ready", TrackReady{}, "准备下载", {}, true},
        {"downloading, size known", TrackDownloading{37, 100}, "下载中 37%", {}, false},
        {"downloading, size unknown",
         TrackDownloading{1258291, std::nullopt},
         "下载中 1.2 MB",
         {},
         false},
        {"downloading with a speed",
         TrackDownloading{37, 100, 1.2 * 1024 * 1024},
         "下载中 37% 1.2 MB/s",
         {},
         false},
        {"paused", TrackDownloading{37, 100, 640 * 1024.0, true}, "已暂停 37%", {}, false},
        {"paused, size unknown",
         TrackDownloading{1258291, std::nullopt, std::nullopt, true},
         "已暂停 1.2 MB",
         {},
         false},
        {"done", TrackDone{}, "下载成功", {}, false},
        {"done with a note", TrackDone{"note"}, "下载成功", "note", false},
        {"failed", TrackFailed{FetchFailure::no_connection, reason}, "下载失败", reason, true},
    };
    // status_text returns code page 936 bytes, so it is turned back into UTF-8 before the
    // comparison. Worked: 1258291 bytes of unknown total show as 1.2 MB, since 1258291 / 1048576
    // is about 1.2; with a total of 100, 37 bytes show as 37%.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp936_to_utf8(status_text(c.state)), c.text);
        EXPECT_EQ(status_tip(c.state), c.tip);
        // Only TrackReady and TrackFailed come out due, so a failed row is offered again while a
        // done, unmarked or downloading one is not.
        EXPECT_EQ(is_due(c.state), c.due);
    }
}

}  // namespace
}  // namespace vx
