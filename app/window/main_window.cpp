#include "app/window/main_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/core/list/finished_track_file.h"
#include "app/core/playlist/list_playlist.h"
#include "app/core/program_version.h"
#include "app/core/site/site_addresses.h"
#include "app/settings/settings_file.h"
#include "app/window/accessible_texts.h"
#include "app/window/control_names.h"
#include "app/window/dialogs/search_question.h"
#include "app/window/folder_text.h"
#include "app/window/qt_text.h"
#include "app/window/track_list/menu_accelerators.h"
#include "app/window/track_list/track_list_menu.h"
#include "app/words/collection_words.h"
#include "app/words/import_words.h"
#include "app/words/list_hint.h"
#include "app/words/pause_caption.h"
#include "app/words/playlist_words.h"
#include "app/words/settings_words.h"
#include "app/words/track_status.h"
#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

using namespace control_names;

constexpr int kColumnWidths[TrackListModel::kColumns] = {230, 210, 100, 50};
constexpr int kMinNameColumnWidth = 40;
constexpr int kReportIntervalMs = 30;
// The title shows a run's progress; it changes at most this often.
constexpr int kTitleIntervalMs = 1000;
// The widest status the status column grows to show whole, in the words the
// list uses: a download at 100% and 10.0 MB/s.
const TrackState kWidestStatus = TrackDownloading{
    .received = 100, .total = 100, .bytes_per_second = 10.0 * 1024 * 1024, .paused = false};

// The controls' places in the client area as the window opens.
constexpr QRect kVersionLabelPlace(456, 40, 80, 24);
constexpr QRect kDownloadAllPlace(484, 0, 58, 23);
constexpr QRect kStopPlace(436, 0, 46, 23);
constexpr QRect kPausePlace(389, 0, 46, 23);
constexpr QRect kSearchPlace(341, 0, 46, 23);
constexpr QRect kAddressBoxPlace(2, 0, 334, 23);
constexpr QRect kTrackListPlace(1, 24, 544, 552);

}  // namespace

MainWindow::MainWindow(const SiteAddresses& sites, std::filesystem::path program_dir,
                       Settings settings, const std::filesystem::path& collection_file)
    : sites_(sites),
      program_dir_(std::move(program_dir)),
      settings_(std::move(settings)),
      open_url_([this](const QUrl& url) { opener_.open(url.toLocalFile().toStdString()); }),
      choose_folder_(
          [this](const std::filesystem::path& now) -> std::optional<std::filesystem::path> {
              // Qt's own chooser, which speaks the window's language; a
              // desktop's own would speak the desktop's.
              const QString chosen = QFileDialog::getExistingDirectory(
                  this, translated("MainWindow", "更改下载文件夹"),
                  QString::fromStdString(now.string()),
                  QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
              if (chosen.isEmpty()) {
                  return std::nullopt;
              }
              return std::filesystem::path(chosen.toStdString());
          }),
      session_(sites_, settings_.transfers),
      saved_placement_(settings_.window_placement),
      status_delegate_(TrackListModel::kProgressRole),
      version_label_(this),
      download_button_(this),
      stop_button_(this),
      pause_button_(this),
      search_button_(this),
      address_box_(this),
      track_list_(this),
      model_(session_.tracks()),
      opener_([this](const Text& message) { show_open_failure(message); }),
      notices_(running_session_bus()),
      placement_keeper_(*this) {
    setWindowTitle(to_qstring(program_title()));
    move(kLeft, kTop);
    resize(kOuterWidth, kOuterHeight);
    setMinimumSize(kOuterWidth, kOuterHeight);

    version_label_.setObjectName(QString::fromUtf8(kVersionLabel));
    version_label_.setTextFormat(Qt::PlainText);
    version_label_.setText(to_qstring(kProgramVersion));
    download_button_.setObjectName(QString::fromUtf8(kDownloadAllButton));
    download_button_.setText(translated("MainWindow", "全部下载"));
    download_button_.setToolTip(plain_tooltip(download_folder_tip(download_folder())));
    stop_button_.setObjectName(QString::fromUtf8(kStopButton));
    stop_button_.setText(translated("MainWindow", "停止"));
    pause_button_.setObjectName(QString::fromUtf8(kPauseButton));
    pause_button_.setText(pause_caption(session_.controls().pause_toggle()));
    search_button_.setObjectName(QString::fromUtf8(kSearchButton));
    search_button_.setText(translated("MainWindow", "搜索"));
    address_box_.setObjectName(QString::fromUtf8(kAddressBox));
    connect(&address_box_, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.controls().set_address(from_qstring(text)); });
    address_box_.setText(to_qstring(list_index_address(sites_)));
    connect(&address_box_, &QLineEdit::returnPressed, this, &MainWindow::search_requested);

    track_list_.setObjectName(QString::fromUtf8(kTrackList));
    track_list_.setRootIsDecorated(false);
    track_list_.setItemsExpandable(false);
    track_list_.setUniformRowHeights(true);
    track_list_.setModel(&model_);
    track_list_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    track_list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&track_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu = track_list_menu();
        add_accelerators(*menu);
        menu->exec(track_list_.viewport()->mapToGlobal(at));
    });
    track_list_.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    track_list_.header()->setStretchLastSection(false);
    for (int column = 0; column < TrackListModel::kColumns; ++column) {
        track_list_.setColumnWidth(column, kColumnWidths[column]);
    }
    track_list_.setItemDelegateForColumn(kStatusColumn, &status_delegate_);
    connect(&track_list_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { play(index.row()); });
    connect(&track_list_, &TrackListView::play_requested, this, &MainWindow::play);
    connect(&track_list_, &TrackListView::copy_requested, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(mp3_addresses_of(session_.tracks(), selected_rows()));
        }
    });
    lay_out();
    give_accessible_texts(*this);

    // Left to right, as the controls stand (they were made right to left).
    setTabOrder(&address_box_, &search_button_);
    setTabOrder(&search_button_, &pause_button_);
    setTabOrder(&pause_button_, &stop_button_);
    setTabOrder(&stop_button_, &download_button_);
    setTabOrder(&download_button_, &track_list_);

    // A password others could read is the user's alone from now on.
    if (const auto narrowed = make_password_settings_private()) {
        start_notes_ = to_qstring(settings_made_private_note(*narrowed));
    }
    notices_.on_open_folder([this] {
        open_url_(QUrl::fromLocalFile(QString::fromStdString(download_folder().string())));
    });
    if (!collection_file.empty()) {
        CollectionBridge::Window news{
            .note =
                [this](const Text& note) {
                    collection_note_ = note;
                    take_reports();
                },
            .restored = [this](const Text& address) { address_box_.setText(to_qstring(address)); },
            .found_new =
                [this](int found, int new_tracks) {
                    // The user looking at the list sees the marks.
                    if (!isActiveWindow()) {
                        notices_.announce(found_new_text(found, new_tracks));
                    }
                },
        };
        // A window pointed at a site of its own (the demo's loopback site,
        // on new ports at each start) brings back only that site's list:
        // another's would show addresses nobody answers at.
        std::optional<Text> only_site;
        if (sites_.catalogue_base != SiteAddresses{}.catalogue_base) {
            only_site = catalogue_site_of(list_index_address(sites_).view());
        }
        collection_ = std::make_unique<CollectionBridge>(collection_file, session_, std::move(news),
                                                         std::move(only_site));
    }
    take_reports();
    report_timer_.setInterval(kReportIntervalMs);
    connect(&report_timer_, &QTimer::timeout, this, &MainWindow::take_reports);
    report_timer_.start();
    title_timer_.setInterval(kTitleIntervalMs);
    connect(&title_timer_, &QTimer::timeout, this, &MainWindow::show_run_in_title);

    connect(&search_button_, &QPushButton::clicked, this, &MainWindow::search_requested);
    connect(&pause_button_, &QPushButton::clicked, this, &MainWindow::pause_button_clicked);
    connect(&stop_button_, &QPushButton::clicked, this, [this] { session_.stop(); });
    connect(&download_button_, &QPushButton::clicked, this,
            [this] { start_download(std::nullopt); });
}

MainWindow::~MainWindow() {
    shut_down_workers(std::chrono::milliseconds(900));
}

void MainWindow::pause_button_clicked() {
    pause_button_.setText(pause_caption(session_.toggle_pause()));
}

std::vector<RowHandle> MainWindow::selected_rows() const {
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = track_list_.selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) {
            rows.push_back(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());
    // The view may still show a list that has been cleared since: its rows
    // are left out.
    std::vector<RowHandle> selected;
    for (const int row : rows) {
        if (model_.handle(row).generation == session_.tracks().generation()) {
            selected.push_back(model_.handle(row));
        }
    }
    return selected;
}

std::unique_ptr<QMenu> MainWindow::track_list_menu() {
    std::vector<RowHandle> selected = selected_rows();
    // Play and its folder are for the row the pointer chose: the current one
    // when it is selected, else the first selected.
    std::optional<RowHandle> chosen;
    const QModelIndex current = track_list_.currentIndex();
    if (current.isValid() && std::find(selected.begin(), selected.end(),
                                       model_.handle(current.row())) != selected.end()) {
        chosen = model_.handle(current.row());
    } else if (!selected.empty()) {
        chosen = selected.front();
    }
    const std::filesystem::path folder = download_folder();
    const TrackListMenuContext context{
        .tracks = session_.tracks(),
        .selected_rows = std::move(selected),
        .download_folder = folder,
        .open_url = open_url_,
        .transfers = session_.transfers(),
        .settings = settings_,
        .download_selected = [this] { download_selected(); },
        .finished_file =
            chosen ? finished_track_file(session_.tracks(), *chosen, folder) : std::nullopt,
        .open_path = [this](const std::filesystem::path& target) { opener_.open(target); },
        .choose_folder = [this] { choose_download_folder(); },
        .import_folder = collection_ ? std::function<void()>([this] { import_folder(); })
                                     : std::function<void()>(),
        .speed_limit = &session_.speed_limit(),
    };
    return make_track_list_menu(context, this);
}

std::filesystem::path MainWindow::download_folder() const {
    return settings_.download_folder.value_or(program_dir_);
}

void MainWindow::download_selected() {
    std::vector<RowHandle> rows = selected_rows();
    if (!rows.empty()) {
        start_download(std::move(rows));
    }
}

void MainWindow::start_download(std::optional<std::vector<RowHandle>> only_rows) {
    if (download_gate_ && !download_gate_([this, only_rows] { start_download(only_rows); })) {
        return;
    }
    RunChoices choices = run_choices();
    choices.folder_claim = folder_claim_;
    session_.download(choices, std::move(only_rows));
    download_run_folder_ = choices.download_folder;
}

bool MainWindow::download_all_running() const {
    return session_.download_running();
}

void MainWindow::search_requested() {
    // A search clears the list the run works on, which ends the run: the
    // user says first whether that is what they want. A resolve run alone
    // ends without asking, as it always has.
    if (!download_all_running()) {
        session_.search(run_choices());
        return;
    }
    if (search_question_ && search_question_->isVisible()) {
        return;
    }
    search_question_ = make_search_question(this);
    QMessageBox* question = search_question_.get();
    connect(question, &QMessageBox::finished, this, [this, question] {
        const bool stop_and_search =
            question->buttonRole(question->clickedButton()) == QMessageBox::AcceptRole;
        if (stop_and_search) {
            session_.stop_download();
            session_.search(run_choices());
        }
    });
    question->open();
}

void MainWindow::play(int view_row) {
    if (const auto file =
            finished_track_file(session_.tracks(), model_.handle(view_row), download_folder())) {
        opener_.open(*file);
    }
}

void MainWindow::choose_download_folder() {
    if (!choose_folder_) {
        return;
    }
    // A Download all already running goes on in the folder it started with;
    // the current folder stays the program's.
    const std::filesystem::path before = download_folder();
    const auto chosen = choose_folder_(before);
    if (!chosen || !chosen->is_absolute()) {
        return;
    }
    if (*chosen != before && folder_changed_) {
        // A folder that a sync holds is not taken: two programs would write
        // the same part files.
        if (const std::optional<Text> refused = folder_changed_(*chosen)) {
            show_open_failure(*refused);
            return;
        }
    }
    write_download_folder(*chosen);
    settings_.download_folder = chosen->lexically_normal();
    download_button_.setToolTip(plain_tooltip(download_folder_tip(download_folder())));
}

void MainWindow::import_folder() {
    if (!choose_folder_ || !collection_) {
        return;
    }
    const auto chosen = choose_folder_(download_folder());
    if (!chosen || !chosen->is_absolute()) {
        return;
    }
    collection_->import_folders({*chosen}, [this](const ListKeeper::ImportOutcome& outcome) {
        std::string words;
        if (!outcome.failed_folder.empty()) {
            words = import_folder_refused(outcome.failed_folder, outcome.error);
        } else if (!outcome.count) {
            words = import_not_recorded();
        } else {
            words = import_summary(outcome.count->by_origin, outcome.count->by_name,
                                   outcome.count->unrecognised);
        }
        if (!import_box_) {
            import_box_ =
                std::make_unique<QMessageBox>(QMessageBox::Information, to_qstring(program_title()),
                                              QString(), QMessageBox::Ok, this);
            // The message names a folder, which may hold any character.
            import_box_->setTextFormat(Qt::PlainText);
        }
        import_box_->setText(QString::fromStdString(words));
        // Not modal to the program: the window's timers go on.
        import_box_->open();
    });
}

void MainWindow::show_open_failure(const Text& message) {
    if (!open_failure_box_) {
        open_failure_box_ = std::make_unique<QMessageBox>(
            QMessageBox::Warning, to_qstring(program_title()), QString(), QMessageBox::Ok, this);
        // The message may name a track, whose name came from the site.
        open_failure_box_->setTextFormat(Qt::PlainText);
    }
    open_failure_box_->setText(to_qstring(message));
    // Not modal to the program: a test, or the window's timers, go on.
    open_failure_box_->open();
}

void MainWindow::add_start_note(const Text& note) {
    if (!start_notes_.isEmpty()) {
        start_notes_ += translated("MainWindow", "；");
    }
    start_notes_ += to_qstring(note);
    take_reports();
}

void MainWindow::take_reports() {
    const SearchOutcome search = session_.search_outcome();
    // What became of the collection is said until the first search.
    if (search.kind != SearchOutcome::Kind::not_searched) {
        collection_note_ = Text();
        start_notes_.clear();
    }
    const QString hint = to_qstring(empty_list_hint(search));
    QString notes = to_qstring(collection_note_);
    if (!start_notes_.isEmpty()) {
        notes += (notes.isEmpty() ? QString() : translated("MainWindow", "；")) + start_notes_;
    }
    track_list_.set_empty_hint(notes.isEmpty() ? hint : notes);
    // What became of the pager's pages is told under the rows already there.
    track_list_.set_rows_hint(search.page > 0 ? hint : QString());
    for (const RunFigures& run : session_.take_news().runs) {
        // Even a run that found nothing due ends with the list's playlist.
        if (run.end == DownloadRunReport::End::finished && settings_.playlist) {
            announce_playlist(save_list_playlist(session_.tracks(), download_run_folder_));
        }
        if (run.due <= 0) {
            continue;  // a run with nothing to do shows nothing
        }
        switch (run.end) {
            case DownloadRunReport::End::running:
                notices_.show_progress(run.ended, run.due);
                follow_run_in_title(run);
                break;
            case DownloadRunReport::End::finished:
                notices_.clear_progress();
                notices_.announce_run_end(RunCounts{
                    .fetched = run.fetched,
                    .unchanged = run.unchanged,
                    .failed = run.failed,
                    .skipped = run.skipped,
                });
                end_run_in_title(run);
                break;
            case DownloadRunReport::End::stopped:
                notices_.clear_progress();
                end_run_in_title(run);
                break;
        }
    }
}

// A playlist saved as asked goes without saying; one that could not be is told.
void MainWindow::announce_playlist(const PlaylistSaving& saving) {
    if (saving.kind != PlaylistSaving::Kind::written) {
        notices_.announce(Text(utf8_to_cp936(playlist_note(saving))));
    }
}

void MainWindow::follow_run_in_title(const RunFigures& run) {
    // The latest run is the one shown.
    if (titled_run_ && run.run <= *titled_run_) {
        return;
    }
    titled_run_ = run.run;
    show_run_in_title();
    title_timer_.start();
}

void MainWindow::end_run_in_title(const RunFigures& run) {
    if (!titled_run_ || *titled_run_ != run.run) {
        return;
    }
    titled_run_.reset();
    title_timer_.stop();
    setWindowTitle(to_qstring(program_title()));
}

void MainWindow::show_run_in_title() {
    const std::optional<RunFigures> figures =
        titled_run_ ? session_.running_figures(RunPace::Clock::now()) : std::nullopt;
    if (figures && figures->run == *titled_run_) {
        setWindowTitle(to_qstring(window_title(run_title_prefix(*figures))));
    }
}

void MainWindow::let_buttons_fit_words() {
    buttons_fit_words_ = true;
    lay_out();
}

// What `button` needs beyond `place` to show the widest of `captions`.
int MainWindow::growth_for(const QPushButton& button, const QRect& place,
                           std::initializer_list<QString> captions) const {
    if (!buttons_fit_words_) {
        return 0;
    }
    // The text, and the frame and margins a push button draws around it.
    constexpr int kButtonMargins = 12;
    int widest = 0;
    for (const QString& caption : captions) {
        widest = std::max(widest, button.fontMetrics().horizontalAdvance(caption));
    }
    return std::max(0, widest + kButtonMargins - place.width());
}

void MainWindow::lay_out() {
    // The pixel places hold at the starting size; what the window grows by
    // goes to the address box and the list, and moves what stands right of them.
    const int wider = std::max(0, width() - start_client_size_.width());
    const int taller = std::max(0, height() - start_client_size_.height());
    const QPoint right(wider, 0);
    version_label_.setGeometry(kVersionLabelPlace.translated(right));
    // Each button grows leftwards and moves those left of it along.
    int moved = 0;
    const auto place_button = [&](QPushButton& button, const QRect& place,
                                  std::initializer_list<QString> captions) {
        const int growth = growth_for(button, place, captions);
        moved += growth;
        button.setGeometry(place.translated(right).adjusted(-moved, 0, growth - moved, 0));
    };
    place_button(download_button_, kDownloadAllPlace, {download_button_.text()});
    place_button(stop_button_, kStopPlace, {stop_button_.text()});
    place_button(pause_button_, kPausePlace,
                 {pause_caption(PauseToggle::pause), pause_caption(PauseToggle::resume)});
    place_button(search_button_, kSearchPlace, {search_button_.text()});
    address_box_.setGeometry(kAddressBoxPlace.adjusted(0, 0, wider - moved, 0));
    track_list_.setGeometry(kTrackListPlace.adjusted(0, 0, wider, taller));
    // Of the extra width, the status column takes what it needs to show a
    // download's speed whole, and the name column the rest; the user's own
    // widths stay.
    const int status_growth = std::min(wider, status_column_shortfall());
    const int name_growth = wider - status_growth;
    if (status_growth != status_column_growth_) {
        const int width =
            track_list_.columnWidth(kStatusColumn) + status_growth - status_column_growth_;
        track_list_.setColumnWidth(kStatusColumn, std::max(width, kMinNameColumnWidth));
        status_column_growth_ = status_growth;
    }
    if (name_growth != name_column_growth_) {
        const int width = track_list_.columnWidth(kNameColumn) + name_growth - name_column_growth_;
        track_list_.setColumnWidth(kNameColumn, std::max(width, kMinNameColumnWidth));
        name_column_growth_ = name_growth;
    }
}

int MainWindow::status_column_shortfall() const {
    // The room the delegate leaves for the text: the cell less its margins.
    const int margin =
        track_list_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &track_list_) + 1;
    const int needed =
        track_list_.fontMetrics().horizontalAdvance(to_qstring(status_text(kWidestStatus))) +
        2 * margin + 1;
    return std::max(0, needed - kColumnWidths[kStatusColumn]);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lay_out();
}

void MainWindow::fit_outer_size() {
    fit_outer_size_until_framed(kFrameChecks);
}

// A window manager may add its frame only a moment after the window shows;
// until the frame is known, look again shortly and fit once more.
void MainWindow::fit_outer_size_until_framed(int checks_left) {
    const auto own = placement_keeper_.own_change();
    const QSize frame = frameGeometry().size() - geometry().size();
    start_client_size_ = QSize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    setMinimumSize(start_client_size_);
    // The size the user left the window at, when they changed it; the window
    // manager places such a window. Else the start size at the start place.
    if (saved_placement_.size) {
        if (!isMaximized()) {
            resize(QSize(saved_placement_.size->width, saved_placement_.size->height)
                       .expandedTo(start_client_size_));
        }
    } else if (!isMaximized()) {
        resize(start_client_size_);
        move(kLeft, kTop);
    }
    if (saved_placement_.maximized && checks_left == kFrameChecks) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    lay_out();
    if (frame == QSize(0, 0) && checks_left > 0) {
        QTimer::singleShot(kFrameCheckInterval, this,
                           [this, checks_left] { fit_outer_size_until_framed(checks_left - 1); });
    }
}

bool MainWindow::shut_down_workers(std::chrono::milliseconds limit) {
    return session_.shut_down(limit);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shut_down_workers(std::chrono::milliseconds(900));
    // A stopped run takes its progress off the task bar.
    take_reports();
    event->accept();
}

RunChoices MainWindow::run_choices() {
    // The window's choices as they are now, for this start and the workers
    // still running alike.
    session_.transfers().set(settings_.transfers);
    RunChoices choices{.download_folder = download_folder(),
                       .proxy = settings_.proxy,
                       .all_pages = settings_.all_pages,
                       .skip_collected = settings_.skip_collected,
                       .fix_tags = settings_.fix_tags};
    // One the settings name wrongly is none; the 站点… dialog shows it.
    if (const std::optional<std::string>& media = settings_.media_base;
        media && valid_media_base(*media)) {
        choices.media_base = Text(*media);
    }
    return choices;
}

}  // namespace vx
