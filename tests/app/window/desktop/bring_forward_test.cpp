#include "app/window/desktop/bring_forward.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>

namespace vx {
namespace {

TEST(BringForward, AMinimisedOrHiddenWindowComesBackShownAndRestored) {
    QWidget minimised;
    minimised.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(minimised.isMinimized());
    bring_forward(minimised);
    QApplication::processEvents();
    EXPECT_FALSE(minimised.isMinimized());
    EXPECT_TRUE(minimised.isVisible());

    // A maximised window comes back maximised.
    QWidget maximised;
    maximised.showMaximized();
    QApplication::processEvents();
    maximised.setWindowState(maximised.windowState() | Qt::WindowMinimized);
    QApplication::processEvents();
    ASSERT_TRUE(maximised.isMinimized());
    bring_forward(maximised);
    QApplication::processEvents();
    EXPECT_FALSE(maximised.isMinimized());
    EXPECT_TRUE(maximised.isMaximized());

    QWidget hidden;
    bring_forward(hidden);
    QApplication::processEvents();
    EXPECT_TRUE(hidden.isVisible());
}

TEST(BringForward, TheWindowMayGoBeforeTheAlertCheck) {
    {
        QWidget window;
        bring_forward(window);
    }
    // The delayed check must not touch the window that went.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace
}  // namespace vx
