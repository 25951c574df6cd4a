#pragma once

// The main window: the address box, the four buttons, the version label and
// the track list, placed at fixed pixel positions; and the workers' slots. The
// track list and the controls' values live in the core: the window writes the
// user's edits into them and draws itself from them.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/control_values.h"
#include "app/core/site_addresses.h"
#include "app/core/track_list.h"
#include "app/core/worker_slots.h"
#include "app/window/track_list_model.h"
#include "download/rate_limit.h"

namespace vx {

class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kLeft = 50;
    static constexpr int kTop = 50;
    static constexpr int kOuterWidth = 549;
    static constexpr int kOuterHeight = 603;

    MainWindow(const SiteAddresses& sites, std::filesystem::path program_dir);
    ~MainWindow() override;

    // Any thread may use these.
    TrackList& track_list() { return tracks_; }
    const TrackList& track_list() const { return tracks_; }
    const ControlValues& control_values() const { return controls_; }
    WorkerSlots& worker_slots() { return slots_; }
    const TrackListModel& track_list_model() const { return model_; }

    // The track list's context menu as it would open now.
    std::unique_ptr<QMenu> track_list_menu();
    // How the menu opens the download folder; the desktop's handler by default.
    void set_url_opener(std::function<void(const QUrl&)> open_url) {
        open_url_ = std::move(open_url);
    }

    // The program's one speed limit, shared by all its transfers.
    const RateLimit& speed_limit() const { return speed_limit_; }

    // How failed downloads are tried again from the next Download all on.
    void set_retry_policy(RetryPolicy policy) { retry_policy_ = std::move(policy); }

    // Sizes the window so that its frame, once it has one, measures the outer size.
    void fit_outer_size();

    // Stops every worker and joins them, waiting no longer than `limit`.
    // False when some did not end.
    bool shut_down_workers(std::chrono::milliseconds limit);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // How long fit_outer_size waits for a window manager's frame: 20 x 50 ms.
    static constexpr int kFrameChecks = 20;
    static constexpr std::chrono::milliseconds kFrameCheckInterval{50};

    WorkerEnvironment environment();
    void fit_outer_size_until_framed(int checks_left);
    void pause_button_clicked();

    const SiteAddresses sites_;
    const std::filesystem::path program_dir_;
    std::function<void(const QUrl&)> open_url_;
    RetryPolicy retry_policy_;
    // Outlives the workers, which spend from it (the slots go first).
    RateLimit speed_limit_;
    TrackList tracks_;
    ControlValues controls_;

    // In the order the window describes them; the track list, made last, is
    // drawn over the version label where they overlap.
    QLabel version_label_;
    QPushButton download_button_;
    QPushButton stop_button_;
    QPushButton pause_button_;
    QPushButton search_button_;
    QLineEdit address_box_;
    QTreeView track_list_;
    TrackListModel model_;
    // Last, so that it goes first: no worker outlives what it works on.
    WorkerSlots slots_;
};

}  // namespace vx
