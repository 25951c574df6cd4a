/*
 * Turns the user's size and state changes to the window, seen through an event filter, into a
 * pending WindowPlacement. A 300 ms single-shot timer writes it, or the destructor does.
 * note_change ignores changes made while an OwnChange lives, before the first show, within
 * kSettleTime of it, or while minimised. Each accepted change overwrites pending_ and restarts the
 * timer, so a drag writes only its last state.
 */
#include "app/window/window_placement.h"

#include <QEvent>

namespace vx {

WindowPlacementKeeper::WindowPlacementKeeper(QWidget& window) : window_(window) {
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(kSaveDelay);
    connect(&save_timer_, &QTimer::timeout, this, &WindowPlacementKeeper::save);
    window_.installEventFilter(this);
}

WindowPlacementKeeper::~WindowPlacementKeeper() {
    window_.removeEventFilter(this);
    save();
}

bool WindowPlacementKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
                // Only the first Show starts the clock. Later shows keep counting from it.
                if (!since_shown_.isValid()) {
                    since_shown_.start();
                }
                break;
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                note_change();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacementKeeper::note_change() {
    if (own_ > 0 || !since_shown_.isValid() ||
        since_shown_.elapsed() < std::chrono::milliseconds(kSettleTime).count() ||
        window_.isMinimized()) {
        return;
    }
    WindowPlacement placement;
    placement.maximized = window_.isMaximized();
    // Maximised or full screen, the size to come back to is the normal one.
    const QRect normal = placement.maximized || window_.isFullScreen() ? window_.normalGeometry()
                                                                       : window_.geometry();
    // An invalid rectangle leaves size at its default, so only the maximised flag changes.
    if (normal.isValid()) {
        placement.size = WindowPlacement::Size{normal.width(), normal.height()};
    }
    pending_ = placement;
    save_timer_.start();
}

void WindowPlacementKeeper::save() {
    if (!pending_) {
        return;
    }
    write_window_placement(*pending_);
    pending_.reset();
}

}  // namespace vx
