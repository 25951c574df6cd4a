/*
 * Checks transfer texts. speed_text picks the unit for a byte rate. downloading_text and
 * paused_text build a row's text from bytes done, an optional total and an optional speed. The
 * results are code page 936 Text, and the utf8 helper converts them back for comparison.
 */
#include "app/words/transfer_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "text/codepage.h"

namespace vx {
namespace {

std::string utf8(const Text& text) {
    return cp936_to_utf8(text.view());
}

TEST(TransferText, SpeedInTheUnitThatFits) {
    struct Case {
        double bytes_per_second;
        const char* shown;
    };
    // Negative, NaN and infinite rates all show 0 B/s. B/s and KB/s round to whole numbers, and
    // the unit steps up once the rounded value reaches 1024: 1023.6 B/s shows 1 KB/s. MB/s keeps
    // one decimal, so 1023.6 KB/s shows 1.0 MB/s.
    const Case cases[] = {
        {0, "0 B/s"},
        {-5, "0 B/s"},
        {std::numeric_limits<double>::quiet_NaN(), "0 B/s"},
        {std::numeric_limits<double>::infinity(), "0 B/s"},
        {512, "512 B/s"},
        {1023.4, "1023 B/s"},
        {1023.6, "1 KB/s"},
        {640 * 1024, "640 KB/s"},
        {1023.4 * 1024, "1023 KB/s"},
        {1023.6 * 1024, "1.0 MB/s"},
        {1.2 * 1024 * 1024, "1.2 MB/s"},
        {150.0 * 1024 * 1024, "150.0 MB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(speed_text(c.bytes_per_second), Text(c.shown)) << c.bytes_per_second;
    }
}

TEST(TransferText, RowTextsWhileDownloadingAndPaused) {
    constexpr double MB = 1024.0 * 1024.0;
    struct Case {
        const char* what;
        Text text;
        const char* shown;  // UTF-8
    };
    // paused_text caps the percentage at 100, as the 150-of-100 row shows. Without a size, the
    // byte count shows in MB with one decimal.
    const Case cases[] = {
        {"size and speed", downloading_text(37, 100, 1.2 * MB), "下载中 37% 1.2 MB/s"},
        {"no size", downloading_text(1258291, std::nullopt, 640 * 1024.0),
         "下载中 1.2 MB 640 KB/s"},
        {"no speed yet", downloading_text(37, 100, std::nullopt), "下载中 37%"},
        {"paused", paused_text(37, 100), "已暂停 37%"},
        {"paused, no size", paused_text(1258291, std::nullopt), "已暂停 1.2 MB"},
        {"paused, more than the size", paused_text(150, 100), "已暂停 100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(c.text), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace vx
