#pragma once

// The main window: the address box, the four buttons, the version label and
// the track list, placed at their pixel positions when it opens; and the
// workers' slots. The track list and the controls' values live in the core:
// the window writes the user's edits into them and draws itself from them.
// Made larger, the address box and the list grow, and the buttons and the
// label keep their places at the top right corner.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/session/session.h"
#include "app/core/site/site_addresses.h"
#include "app/settings/settings.h"
#include "app/window/collection_bridge.h"
#include "app/window/desktop/desktop_notices.h"
#include "app/window/desktop/open_with_desktop.h"
#include "app/window/run_title.h"
#include "app/window/track_list/status_progress_delegate.h"
#include "app/window/track_list/track_list_model.h"
#include "app/window/track_list/track_list_view.h"
#include "app/window/window_placement.h"
#include "download/rate_limit.h"

namespace vx {

class FolderClaim;
struct PlaylistSaving;

class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kLeft = 50;
    static constexpr int kTop = 50;
    static constexpr int kOuterWidth = 549;
    static constexpr int kOuterHeight = 603;

    // With a `collection_file`, the window keeps its list there and brings
    // the last one back; without one it remembers nothing. `settings`, read
    // when the program started, are the window's own from then on: its menu
    // changes them and the settings file together.
    MainWindow(const SiteAddresses& sites, std::filesystem::path program_dir, Settings settings,
               const std::filesystem::path& collection_file = {});
    ~MainWindow() override;

    // Any thread may use these.
    Session& session() { return session_; }
    const Session& session() const { return session_; }
    TrackList& track_list() { return session_.tracks(); }
    const TrackList& track_list() const { return session_.tracks(); }
    const ControlValues& control_values() const { return session_.controls(); }
    const TrackListModel& track_list_model() const { return model_; }

    // The track list's context menu as it would open now.
    std::unique_ptr<QMenu> track_list_menu();
    // A note the empty list shows until the first search, after what the
    // collection said (the settings file made private, a folder not locked).
    void add_start_note(const Text& note);
    // How the menu and the run's notification open the download folder;
    // xdg-open by default.
    void set_url_opener(std::function<void(const QUrl&)> open_url) {
        open_url_ = std::move(open_url);
    }

    // The program's one speed limit, shared by all its transfers.
    const RateLimit& speed_limit() const { return session_.speed_limit(); }

    // How failed downloads are tried again from the next Download all on.
    void set_retry_policy(RetryPolicy policy) { session_.set_retry_policy(std::move(policy)); }

    // How "更改下载文件夹…" asks for a folder; a folder chooser by default.
    void set_folder_chooser(
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> choose) {
        choose_folder_ = std::move(choose);
    }

    // Asked with the folder "更改下载文件夹…" chose, before it is saved: the
    // answer is why the window may not take it (another program holds it), or
    // nothing when it has moved there.
    void on_download_folder_changed(
        std::function<std::optional<Text>(const std::filesystem::path&)> changed) {
        folder_changed_ = std::move(changed);
    }

    // The choices the next Search and Download all follow.
    const Settings& settings() const { return settings_; }
    // Choices made elsewhere (the settings file read again) for the next
    // Search and Download all on.
    void use_settings(Settings settings) { settings_ = std::move(settings); }

    // The folder tracks land in now: the settings' choice, else the program's folder.
    std::filesystem::path download_folder() const;
    // The claim on download_folder(), handed on to each Download all, which
    // holds it until it ends: a folder the window moved away from stays
    // claimed while a run still writes there.
    void set_folder_claim(std::shared_ptr<const FolderClaim> claim) {
        folder_claim_ = std::move(claim);
    }

    // Asked before each Download all starts, with the way to start it later:
    // false holds it back (its folder is another program's for now).
    void set_download_gate(std::function<bool(std::function<void()> start)> gate) {
        download_gate_ = std::move(gate);
    }

    // Download all restricted to the selected rows.
    void download_selected();
    // Search, as the button and Enter in the address box ask for it: while a
    // Download all runs, only once the user has said to stop it.
    void search_requested();
    bool download_all_running() const;

    // Opens a finished row's track in the desktop's player; nothing for other rows.
    void play(int view_row);

    // Sizes the window so that its frame, once it has one, measures the outer
    // size; that client size is the smallest the window may become.
    void fit_outer_size();

    // The collection the window keeps its list in; null without one.
    CollectionBridge* collection() { return collection_.get(); }

    // Stops every worker and joins them, waiting no longer than `limit`.
    // False when some did not end.
    bool shut_down_workers(std::chrono::milliseconds limit);

    // The buttons' places were drawn for their Chinese words; with a
    // translation they may grow leftwards, at the address box's cost, to show
    // their words whole. The window's size stays.
    void let_buttons_fit_words();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // How long fit_outer_size waits for a window manager's frame: 20 x 50 ms.
    static constexpr int kFrameChecks = 20;
    static constexpr std::chrono::milliseconds kFrameCheckInterval{50};

    // What a search or Download all follows: the settings file as it is now.
    RunChoices run_choices();
    // A Download all of `only_rows`, or of every row.
    void start_download(std::optional<std::vector<RowHandle>> only_rows);
    void fit_outer_size_until_framed(int checks_left);
    void pause_button_clicked();
    void lay_out();
    int growth_for(const QPushButton& button, const QRect& place,
                   std::initializer_list<QString> captions) const;
    // The rows the view has selected, in list order; those of a cleared list left out.
    std::vector<RowHandle> selected_rows() const;
    void choose_download_folder();
    // Asks for a folder and has the collection learn the tracks it holds.
    void import_folder();
    void show_open_failure(const Text& message);
    // Takes what the session told: the empty list's line, the task bar's
    // progress and the run's notification.
    void take_reports();
    // The title follows the latest Download all while it runs, at most once
    // a second, and is the program's own again when it ends or stops.
    void announce_playlist(const PlaylistSaving& saving);
    void follow_run_in_title(const RunFigures& run);
    void end_run_in_title(const RunFigures& run);
    void show_run_in_title();
    // How much wider than at start the status column must be to show a
    // download's status with its speed whole.
    int status_column_shortfall() const;

    const SiteAddresses sites_;
    const std::filesystem::path program_dir_;
    Settings settings_;
    std::function<void(const QUrl&)> open_url_;
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>
        choose_folder_;
    std::function<std::optional<Text>(const std::filesystem::path&)> folder_changed_;
    std::function<bool(std::function<void()>)> download_gate_;
    // Before the session, which owns the keeper that tells it news: the
    // keeper goes first.
    std::unique_ptr<CollectionBridge> collection_;
    Session session_;
    // The client size at start: the smallest, and the one the pixel places are for.
    QSize start_client_size_{kOuterWidth, kOuterHeight};
    bool buttons_fit_words_ = false;
    int name_column_growth_ = 0;
    int status_column_growth_ = 0;
    // The run the title follows.
    std::optional<std::uint64_t> titled_run_;
    // The size and state the user left the window in at the last run.
    const WindowPlacement saved_placement_;
    // Before the list, which draws its status cells with it until it goes.
    StatusProgressDelegate status_delegate_;

    // In the order the window describes them; the track list, made last, is
    // drawn over the version label where they overlap.
    QLabel version_label_;
    QPushButton download_button_;
    QPushButton stop_button_;
    QPushButton pause_button_;
    QPushButton search_button_;
    QLineEdit address_box_;
    TrackListView track_list_;
    TrackListModel model_;
    DesktopOpener opener_;
    std::unique_ptr<QMessageBox> open_failure_box_;
    // What the last import found.
    std::unique_ptr<QMessageBox> import_box_;
    std::unique_ptr<QMessageBox> search_question_;
    // The folder the last Download all saves to, where its playlist goes.
    std::filesystem::path download_run_folder_;
    std::shared_ptr<const FolderClaim> folder_claim_;
    DesktopNotices notices_;
    QTimer report_timer_;
    // Said once in the empty list's hint, until the first search.
    Text collection_note_;
    QString start_notes_;
    QTimer title_timer_;
    WindowPlacementKeeper placement_keeper_;
};

}  // namespace vx
