/*
 * Drives the demo window through a whole run without a user. A shared AutoRun is looked at every
 * kLookInterval ms through chained single-shot timers: it clicks search, then download-all once
 * every row's column 1 has text, then waits until every row's column 2 shows one of two status
 * strings. It then opens the track list's context menu on one row, saves a picture of window and
 * menu, prints a summary and closes the window. A separate timer exits with status 1 if the event
 * loop is still running after kTimeLimit ms.
 */
#include "demo/auto_run.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/window/control_names.h"
#include "app/window/main_window.h"

namespace vx::demo {

namespace {

// Look period in ms; a look schedules the next one only when it returns false, so one run has at
// most one look pending.
constexpr int kLookInterval = 50;
// 120,000 ms, the two minutes the message names; this timer is not cancelled when a run finishes,
// so it only acts if the event loop is still running then.
constexpr int kTimeLimit = 120'000;
// How long the context menu stays open before the picture is taken.
constexpr int kMenuShowMs = 400;
// The row the picture opens the context menu on.
constexpr int kPictureRow = 2;

// Whether the list has rows and every row's `column` passes `check`.
template <typename Check>
bool every_row(const QAbstractItemModel& rows, int column, Check check) {
    // An empty list falls through to false below, so a list that search has not filled yet never
    // counts as done.
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (!check(rows.index(row, column).data().toString())) {
            return false;
        }
    }
    return rows.rowCount() > 0;
}

// step only moves forward, search to download to finish; picture is set by start_auto_run before
// the first look.
struct AutoRun {
    enum class Step { search, download, finish };
    QString picture;
    Step step = Step::search;

    // The window with its context menu open on a finished row, as the screen
    // shows them; then both close.
    void picture_with_menu(QWidget& window, QTreeView& list) {
        const QModelIndex row = list.model()->index(kPictureRow, 0);
        list.selectionModel()->setCurrentIndex(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // 60 px right of the row's centre, in the list's viewport coordinates, which is where
        // customContextMenuRequested positions are given.
        const QPoint at = list.visualRect(row).center() + QPoint(60, 0);
        const int rows = list.model()->rowCount();
        // The menu runs a loop of its own; this comes while it is open.
        QTimer::singleShot(kMenuShowMs, qApp, [picture = picture, &window, rows] {
            QWidget* menu = QApplication::activePopupWidget();
            // The union of window and popup frames keeps a menu that reaches past the window
            // inside the picture; grabWindow on window 0 takes screen coordinates.
            QRect area = window.frameGeometry();
            if (menu != nullptr) {
                area = area.united(menu->frameGeometry());
            }
            QPixmap shot =
                window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            if (shot.isNull()) {
                shot = window.grab();  // a platform that cannot read its screen
            }
            // saved is false when the grab is empty or the PNG cannot be written; either way the
            // summary is printed and the window closed.
            const bool saved = !shot.isNull() && shot.save(picture, "PNG");
            const auto* main_window = qobject_cast<const MainWindow*>(&window);
            const std::string folder = main_window != nullptr
                                           ? main_window->download_folder().string()
                                           : QDir::currentPath().toLocal8Bit().toStdString();
            std::printf("Downloaded %d tracks into %s\n", rows, folder.c_str());
            if (saved) {
                std::printf("Picture of the window: %s\n",
                            QDir(picture).absolutePath().toLocal8Bit().constData());
            } else {
                std::printf("The picture could not be saved to %s\n",
                            picture.toLocal8Bit().constData());
            }
            std::fflush(stdout);
            // The menu is closed before the window so that its loop ends first.
            if (menu != nullptr) {
                menu->close();
            }
            window.close();
        });
        emit list.customContextMenuRequested(at);
    }

    // One look at the window; true when the run is over.
    bool look() {
        // The last visible top-level widget whose title starts with "Vellumix" wins; with no match
        // the look returns false and tries again next time.
        QWidget* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle().startsWith("Vellumix")) {
                window = widget;
            }
        }
        auto* list = window ? window->findChild<QTreeView*>(control_names::kTrackList) : nullptr;
        if (list == nullptr || list->model() == nullptr) {
            return false;
        }
        const QAbstractItemModel& rows = *list->model();
        // Saved now, or passed over as saved at an earlier start.
        static const QString done = QString::fromUtf8("下载成功");
        static const QString collected = QString::fromUtf8("已下载过");
        switch (step) {
            case Step::search:
                // The step advances at once without waiting for results; the download case does
                // the waiting, on column 1 of every row.
                window->findChild<QPushButton*>(control_names::kSearchButton)->click();
                step = Step::download;
                return false;
            case Step::download:
                if (every_row(rows, 1, [](const QString& text) { return !text.isEmpty(); })) {
                    window->findChild<QPushButton*>(control_names::kDownloadAllButton)->click();
                    step = Step::finish;
                }
                return false;
            case Step::finish:
                // Every row must show one of the two statuses; a row with any other text keeps the
                // run waiting, up to the time limit.
                if (!every_row(rows, 2, [](const QString& text) {
                        return text == done || text == collected;
                    })) {
                    return false;
                }
                break;
        }
        // Scrolling to the top puts the picture row on screen, where visualRect can place the menu
        // on it.
        list->scrollToTop();
        picture_with_menu(*window, *list);
        return true;
    }
};

// Each rescheduled lambda holds a copy of the shared_ptr, which keeps the AutoRun alive between
// looks; once look returns true nothing holds it further.
void keep_looking(const std::shared_ptr<AutoRun>& run) {
    if (!run->look()) {
        QTimer::singleShot(kLookInterval, qApp, [run] { keep_looking(run); });
    }
}

void start_auto_run(const QString& picture) {
    auto run = std::make_shared<AutoRun>();
    run->picture = picture;
    QTimer::singleShot(kLookInterval, qApp, [run] { keep_looking(run); });
    QTimer::singleShot(kTimeLimit, qApp, [] {
        std::fputs("vellumix-demo: the automatic run did not finish in two minutes\n", stderr);
        QCoreApplication::exit(1);
    });
}

}  // namespace

// Each call of the returned function starts a fresh run with its own timers; picture is converted
// to QString once, when the function is made.
std::function<void()> auto_run(std::string picture) {
    return [picture = QString::fromStdString(picture)] { start_auto_run(picture); };
}

}  // namespace vx::demo
