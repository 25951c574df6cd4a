#include "app/window/desktop/open_with_desktop.h"
#include "app/words/translated.h"

#include <QStringList>
#include <algorithm>
#include <system_error>
#include <utility>

#include "text/codepage.h"

namespace vx {
namespace {

// xdg-open's exit code for a file or address that does not exist.
constexpr int kTargetMissing = 2;
constexpr int kCloseWaitMs = 500;

}  // namespace

Text open_failure_message(bool started, int exit_code, const std::filesystem::path& target) {
    if (started && exit_code == 0) {
        return {};
    }
    // No launcher, no program for the kind of file (3), an action that failed
    // (4): to the user all of these mean that nothing can open it.
    Text message = started && exit_code == kTargetMissing
                       ? translated_text("OpenWithDesktop", "无法打开：找不到文件")
                       : translated_text("OpenWithDesktop", "无法打开：没有可用的程序");
    message += "\n";
    message += Text(utf8_to_cp936(target.string()));
    return message;
}

DesktopOpener::DesktopOpener(FailureReport report_failure, QString launcher)
    : report_failure_(std::move(report_failure)), launcher_(std::move(launcher)) {}

DesktopOpener::~DesktopOpener() {
    // xdg-open hands the target to its program and ends at once; one still
    // running at close gets a moment, and is then ended with its QProcess.
    // Nothing is reported any more.
    for (const auto& process : running_) {
        QObject::disconnect(process.get(), nullptr, nullptr, nullptr);
        process->waitForFinished(kCloseWaitMs);
    }
}

void DesktopOpener::open(const std::filesystem::path& target) {
    // Absolute, so that a name starting with "-" is never read as an option.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    if (error) {
        // No current folder to start from: nothing names the target safely.
        if (report_failure_) {
            report_failure_(open_failure_message(false, 0, target));
        }
        return;
    }
    auto& process = running_.emplace_back(std::make_unique<QProcess>());
    QProcess* started = process.get();
    // Nothing reads the launcher's output, and the program's own input is not its.
    started->setStandardInputFile(QProcess::nullDevice());
    started->setStandardOutputFile(QProcess::nullDevice());
    started->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(started, &QProcess::finished, started,
                     [this, started, absolute](int exit_code, QProcess::ExitStatus status) {
                         const bool ran = status == QProcess::NormalExit;
                         const Text message =
                             open_failure_message(true, ran ? exit_code : -1, absolute);
                         finish(started);
                         if (!message.empty() && report_failure_) {
                             report_failure_(message);
                         }
                     });
    QObject::connect(started, &QProcess::errorOccurred, started,
                     [this, started, absolute](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) {
                             return;  // the exit is reported by finished
                         }
                         const Text message = open_failure_message(false, 0, absolute);
                         finish(started);
                         if (report_failure_) {
                             report_failure_(message);
                         }
                     });
    started->start(launcher_, QStringList{QString::fromStdString(absolute.string())});
}

void DesktopOpener::finish(QProcess* process) {
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [process](const auto& held) { return held.get() == process; });
    if (found == running_.end()) {
        return;
    }
    // Still inside one of its signals: Qt deletes it once they return.
    found->release()->deleteLater();
    running_.erase(found);
}

}  // namespace vx
