// The window's title during a Download all: the run's state in front while it
// runs or is paused, the program's own title at its end and on Stop.

#include <QRegularExpression>

#include "app/window/qt_text.h"
#include "app/window/run_title.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

QString own_title() {
    return to_qstring(program_title());
}

bool running_title(const QString& title) {
    static const QRegularExpression kRunning(
        QString::fromUtf8(R"(^\[\d{1,3}%( · [0-9.]+ [KM]?B/s)?( · 剩余 [0-9:]+)?\] )"));
    return kRunning.match(title).hasMatch() && title.endsWith(own_title());
}

TEST_F(WindowTest, TheTitleTellsTheRunWhileItRunsAndIsItsOwnAfter) {
    // Files that take a few seconds each, so the run is seen under way.
    start(DemoSiteOptions{.mp3_size = 256 * 1024, .media_pace = 64 * 1024});
    search_index();
    EXPECT_EQ(window->windowTitle(), own_title());

    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return window->windowTitle() != own_title(); }, 5s));
    EXPECT_TRUE(running_title(window->windowTitle())) << window->windowTitle().toStdString();

    click(kPauseButton);
    ASSERT_TRUE(wait_for(
        [&] { return window->windowTitle().startsWith(QString::fromUtf8("[已暂停 ")); }, 3s))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QString::fromUtf8("%] ") + own_title()));
    click(kPauseButton);
    ASSERT_TRUE(wait_for([&] { return running_title(window->windowTitle()); }, 3s))
        << window->windowTitle().toStdString();

    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    ASSERT_TRUE(wait_for([&] { return window->windowTitle() == own_title(); }, 2s))
        << window->windowTitle().toStdString();
}

TEST_F(WindowTest, TheTitleIsItsOwnAgainWhenTheRunEnds) {
    start();
    search_index();
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    ASSERT_TRUE(wait_for([&] { return window->windowTitle() == own_title(); }, 2s))
        << window->windowTitle().toStdString();
    keep_running(1500ms);  // no late tick brings the run back
    EXPECT_EQ(window->windowTitle(), own_title());
}

}  // namespace
}  // namespace vx::testing_support
