#include "app/core/track_window.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vx {
namespace {

// The texts the list shows and the download worker compares byte for byte,
// written out here rather than taken from the constants under test.
TEST(TrackWindowTextsTest, StatusTextsAndCaptionsAreTheirCodePage936Bytes) {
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
}

}  // namespace
}  // namespace vx
