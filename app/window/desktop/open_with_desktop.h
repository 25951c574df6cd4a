#pragma once

// Opening a track or a folder in the desktop's default program through
// xdg-open, without waiting for it. xdg-open's exit code tells whether
// anything opened it; a failure comes back as a message for a message box.

#include <QProcess>
#include <QString>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>

#include "text/text.h"

namespace vx {

class DesktopOpener {
  public:
    // Gets the message to show (code page 936): what failed, a line break, the path.
    using FailureReport = std::function<void(const Text& message)>;

    explicit DesktopOpener(FailureReport report_failure,
                           QString launcher = QStringLiteral("xdg-open"));
    ~DesktopOpener();
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // Starts the launcher for `target` and returns at once; the report, if
    // any, comes later on this thread.
    void open(const std::filesystem::path& target);

  private:
    void finish(QProcess* process);

    FailureReport report_failure_;
    QString launcher_;
    std::list<std::unique_ptr<QProcess>> running_;
};

// The message for a launcher that did not start (`started` false) or ended
// with `exit_code`; empty when it opened the target.
Text open_failure_message(bool started, int exit_code, const std::filesystem::path& target);

}  // namespace vx
