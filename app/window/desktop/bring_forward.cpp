#include "app/window/desktop/bring_forward.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace vx {
namespace {

// Activation goes through the window manager and lands a moment later.
constexpr int kActivationSettleMs = 300;

}  // namespace

void bring_forward(QWidget& window) {
    if (window.isMinimized()) {
        // Back to what it was before: a maximised window stays maximised.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
    QTimer::singleShot(kActivationSettleMs, &window, [target = QPointer<QWidget>(&window)] {
        if (target && !target->isActiveWindow()) {
            QApplication::alert(target);
        }
    });
}

}  // namespace vx
