/*
 * Acts as the window's Download all gate and keeps the window's folder claim in step with its own.
 * ready lets a run start when the folder is not held or can be taken now. Otherwise it stores the
 * start callback, starts a one-second retry timer and opens a non-modal box. A successful retry, a
 * move to another free folder, or Stop then either runs the stored callback through go_ahead or
 * drops it through end_wait. Every claim passes through hand_to_window, so claim_ and the window's
 * claim always match.
 */
#include "app/window/window_folder_wait.h"

#include <QPushButton>
#include <QString>
#include <utility>

#include "app/window/control_names.h"
#include "app/window/folder_text.h"
#include "app/window/main_window.h"
#include "app/window/qt_text.h"
#include "app/window/window_folder_claims.h"
#include "app/words/translated.h"

namespace vx {
namespace {

constexpr int kRetryIntervalMs = 1000;

QString busy_hint(const std::filesystem::path& folder) {
    return translated("WindowFolderWait",
                      "下载文件夹 %1 正被 sync 使用。可以先搜索；全部下载会等它结束，"
                      "也可以在列表的右键菜单中选“更改下载文件夹…”换一个文件夹。")
        .arg(folder_for_display(folder));
}

QString waiting_words(const std::filesystem::path& folder) {
    return translated("WindowFolderWait",
                      "下载文件夹 %1 正被 sync 使用，全部下载会在它结束后自动开始。"
                      "不想等的话，可以在列表的右键菜单中选“更改下载文件夹…”"
                      "换一个文件夹，或按“停止”不再等待。")
        .arg(folder_for_display(folder));
}

}  // namespace

WindowFolderWait::WindowFolderWait(MainWindow& window, WindowFolderClaims& claims)
    : window_(window), claims_(claims) {
    retry_timer_.setInterval(kRetryIntervalMs);
    connect(&retry_timer_, &QTimer::timeout, this, [this] {
        // Success means this tick took the folder and handed the new claim to the window.
        if (take_again()) {
            go_ahead();
        }
    });
    // The destructor clears this gate, so the window keeps no callback that captures a destroyed
    // object.
    window_.set_download_gate(
        [this](std::function<void()> start) { return ready(std::move(start)); });
    // Without a Stop button, no connection is made, and the wait ends only by a retry or a move.
    if (auto* stop =
            window_.findChild<QPushButton*>(QString::fromUtf8(control_names::kStopButton))) {
        connect(stop, &QPushButton::clicked, this, [this] { end_wait(); });
    }
}

WindowFolderWait::~WindowFolderWait() {
    window_.set_download_gate({});
}

void WindowFolderWait::start_with(std::shared_ptr<const FolderClaim> claim,
                                  const std::filesystem::path& folder) {
    hand_to_window(std::move(claim));
    if (held()) {
        window_.add_start_note(from_qstring(busy_hint(folder)));
    }
}

void WindowFolderWait::moved(std::shared_ptr<const FolderClaim> claim) {
    hand_to_window(std::move(claim));
    if (waiting_) {
        // Asked before the window saves its new folder: the run starts after.
        QTimer::singleShot(0, this, [this] {
            // This re-checks waiting_, because Stop may have ended the wait before this deferred
            // call runs.
            if (waiting_ && !held()) {
                go_ahead();
            }
        });
    }
}

bool WindowFolderWait::held() const {
    return claim_ && claim_->result() == FolderClaim::Result::held;
}

void WindowFolderWait::hand_to_window(std::shared_ptr<const FolderClaim> claim) {
    claim_ = claim;
    window_.set_folder_claim(std::move(claim));
}

bool WindowFolderWait::ready(std::function<void()> start) {
    // No claim, or one that is not held, passes at once. A held one gets one immediate retry
    // before waiting.
    if (!held() || take_again()) {
        return true;
    }
    // A second gate call while waiting replaces the stored callback and restarts the timer.
    waiting_ = std::move(start);
    retry_timer_.start();
    if (!waiting_box_) {
        waiting_box_ = std::make_unique<QMessageBox>(
            QMessageBox::Information, window_.windowTitle(), QString(), QMessageBox::Ok, &window_);
        // The words name a folder, which may hold any character.
        waiting_box_->setTextFormat(Qt::PlainText);
    }
    // The text is set on every wait, so it names the folder current at that moment.
    waiting_box_->setText(waiting_words(window_.download_folder()));
    // Not modal: Search, the menu and Stop stay at hand while it waits.
    waiting_box_->open();
    return false;
}

bool WindowFolderWait::take_again() {
    std::shared_ptr<const FolderClaim> again = claims_.claim(window_.download_folder());
    // While another still holds the folder, the window keeps its old claim.
    if (again->result() == FolderClaim::Result::held) {
        return false;
    }
    hand_to_window(std::move(again));
    return true;
}

void WindowFolderWait::go_ahead() {
    // The callback is taken out before end_wait clears it. It then runs after the timer has
    // stopped and the box has closed.
    std::function<void()> start = std::exchange(waiting_, {});
    end_wait();
    if (start) {
        start();
    }
}

void WindowFolderWait::end_wait() {
    waiting_ = {};
    retry_timer_.stop();
    if (waiting_box_) {
        waiting_box_->close();
    }
}

}  // namespace vx
