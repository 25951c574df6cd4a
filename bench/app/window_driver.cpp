/*
 * Drives the main window the way a user would. It fills the address box, clicks buttons found by
 * their control names, then spins the Qt event loop until a condition on the track list or the
 * workers holds or a limit passes. Every wait goes through run_until, so the window's work,
 * including the worker results it shows, happens inside those calls. The window is shown on
 * construction, and its workers are shut down on destruction.
 */
#include "bench/app/window_driver.h"

#include <variant>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/core/list/track_list.h"
#include "app/core/workers/worker_slots.h"
#include "app/settings/settings_file.h"
#include "app/window/control_names.h"
#include "text/codepage.h"

namespace vx::bench {
namespace {

using namespace vx::control_names;
using Clock = std::chrono::steady_clock;

// How often the loop wakes to look at the list when nothing else happens.
constexpr int kLookIntervalMs = 5;

bool ended(const std::shared_ptr<Worker>& worker) {
    return worker != nullptr && worker->finished();
}

}  // namespace

// The lambda keeps a reference to `site`, so the site must outlive the driver.
WindowDriver::WindowDriver(const DemoSite& site, const std::filesystem::path& program_dir)
    : WindowDriver(
          site.addresses(), [&site](int kind) { return site.list_page_address(kind); },
          program_dir) {}

WindowDriver::WindowDriver(const SiteAddresses& sites, std::function<Text(int kind)> list_page,
                           const std::filesystem::path& program_dir)
    : list_page_(std::move(list_page)), window_(sites, program_dir, read_settings()) {
    window_.show();
}

WindowDriver::~WindowDriver() {
    // Gives running workers five seconds to end before the window is destroyed.
    window_.shut_down_workers(std::chrono::seconds(5));
}

void WindowDriver::search(int kind) {
    // The address is converted from CP936 to UTF-8 before it goes into the box.
    window_.findChild<QLineEdit*>(QString::fromUtf8(kAddressBox))
        ->setText(QString::fromStdString(cp936_to_utf8(list_page_(kind))));
    window_.findChild<QPushButton*>(QString::fromUtf8(kSearchButton))->click();
}

bool WindowDriver::wait_until_rows(int rows, std::chrono::seconds limit) {
    const TrackList& tracks = window_.track_list();
    return run_until([&] { return tracks.row_count() >= rows; }, limit);
}

bool WindowDriver::wait_until_resolved(int rows, std::chrono::seconds limit) {
    const TrackList& tracks = window_.track_list();
    return run_until(
        [&] {
            // The count must be exact, so a list with more rows than asked for never counts as
            // resolved.
            if (tracks.row_count() != rows) {
                return false;
            }
            // Any row with an empty MP3 address cell means resolving is not done yet.
            for (int row = rows - 1; row >= 0; --row) {
                if (tracks.cell(row, kMp3AddressColumn).empty()) {
                    return false;
                }
            }
            return true;
        },
        limit);
}

bool WindowDriver::download_all(std::chrono::seconds limit) {
    window_.findChild<QPushButton*>(QString::fromUtf8(kDownloadAllButton))->click();
    // Taken after the click, so this is the worker that Download all put in the slot. With an
    // empty slot, only the row check can end the wait.
    const std::shared_ptr<Worker> download = window_.session().worker_slots().worker_thread();
    const TrackList& tracks = window_.track_list();
    return run_until(
        [&] {
            if (ended(download)) {
                return true;
            }
            // With no rows this loop is empty, and the wait ends at once.
            for (int row = 0; row < tracks.row_count(); ++row) {
                const TrackState state = tracks.state(row);
                if (!std::holds_alternative<TrackDone>(state) &&
                    !std::holds_alternative<TrackFailed>(state)) {
                    return false;
                }
            }
            return true;
        },
        limit);
}

double WindowDriver::stop(std::chrono::seconds limit) {
    // The workers are taken before the click, so the wait covers those running when Stop was
    // pressed. Empty slots are skipped.
    const std::shared_ptr<Worker> workers[] = {window_.session().worker_slots().search_thread(),
                                               window_.session().worker_slots().worker_thread()};
    const auto clicked = Clock::now();
    window_.findChild<QPushButton*>(QString::fromUtf8(kStopButton))->click();
    const bool ended = run_until(
        [&] {
            for (const auto& worker : workers) {
                if (worker && !worker->finished()) {
                    return false;
                }
            }
            return true;
        },
        limit);
    return ended ? std::chrono::duration<double>(Clock::now() - clicked).count() : -1;
}

int WindowDriver::row_count() const {
    return window_.track_list().row_count();
}

Text WindowDriver::cell(int row, int column) const {
    return window_.track_list().cell(row, column);
}

int WindowDriver::rows_done() const {
    int count = 0;
    for (int row = 0; row < row_count(); ++row) {
        count += std::holds_alternative<TrackDone>(window_.track_list().state(row)) ? 1 : 0;
    }
    return count;
}

bool WindowDriver::run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    // A timer wakes the loop, so that it waits for events instead of spinning.
    QTimer look;
    // The timer posts an event every 5 ms, so WaitForMoreEvents returns and the condition and
    // deadline are checked again even while the window is idle.
    look.setInterval(kLookIntervalMs);
    look.start();
    const auto deadline = Clock::now() + limit;
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero limit. A timeout can overshoot by up to one wake.
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vx::bench
