#pragma once

// Running a test's Qt event loop while it waits for something, or for a while
// to see that nothing happens.

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>

namespace vx::testing_support {

// Runs the event loop until `done` holds or `limit` has passed; what `done` says then.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Runs the event loop for `span`.
inline void pump_for(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace vx::testing_support
