// What a screen reader is told of each control, read as it reads them:
// through QAccessible.

#include <QAccessible>

#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

QString read(QWidget* control, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face != nullptr ? face->text(what) : QStringLiteral("(none)");
}

TEST_F(WindowTest, EveryControlHasAChineseNameAndDescription) {
    start();
    window->show();
    struct Expected {
        const char* control;
        const char* name;
    };
    const Expected controls[] = {
        {kAddressBox, "列表页地址"},   {kSearchButton, "搜索"},          {kPauseButton, "暂停"},
        {kStopButton, "停止"},         {kDownloadAllButton, "全部下载"}, {kTrackList, "曲目列表"},
        {kVersionLabel, "版本 1.0.1"},
    };
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.control);
        ASSERT_NE(control(expected.control), nullptr);
        EXPECT_EQ(read(control(expected.control), QAccessible::Name), expected.name);
        const QString description = read(control(expected.control), QAccessible::Description);
        EXPECT_FALSE(description.isEmpty());
        // Chinese, like the window: at least one character outside ASCII.
        EXPECT_TRUE(std::any_of(description.begin(), description.end(), [](QChar c) {
            return c.unicode() > 0x7F;
        })) << description.toStdString();
    }
    // The Pause button's name follows its caption.
    click(kPauseButton);
    EXPECT_EQ(read(control(kPauseButton), QAccessible::Name), "继续");
}

}  // namespace
}  // namespace vx::testing_support
