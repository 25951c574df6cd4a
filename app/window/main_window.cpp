#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/program_version.h"
#include "app/core/transport_buttons.h"
#include "app/window/control_names.h"
#include "app/window/qt_text.h"
#include "app/window/settings_file.h"
#include "app/window/track_list_menu.h"

namespace vx {
namespace {

// Vellumix - 320kb音质下载软件永久免费 如失效联系作者！
constexpr std::string_view kWindowTitle =
    "Vellumix - 320kb\xD2\xF4\xD6\xCA\xCF\xC2\xD4\xD8\xC8\xED\xBC\xFE\xD3\xC0\xBE\xC3\xC3\xE2"
    "\xB7\xD1 \xC8\xE7\xCA\xA7\xD0\xA7\xC1\xAA\xCF\xB5\xD7\xF7\xD5\xDF\xA3\xA1";
constexpr std::string_view kCaptionSearch = "\xCB\xD1\xCB\xF7";                       // 搜索
constexpr std::string_view kCaptionStop = "\xCD\xA3\xD6\xB9";                         // 停止
constexpr std::string_view kCaptionDownloadAll = "\xC8\xAB\xB2\xBF\xCF\xC2\xD4\xD8";  // 全部下载

using namespace control_names;

constexpr int kColumnWidths[TrackListModel::kColumns] = {230, 210, 100, 50};

void place(QWidget& widget, const char* name, int left, int top, int width, int height) {
    widget.setObjectName(QString::fromUtf8(name));
    widget.setGeometry(left, top, width, height);
}

}  // namespace

MainWindow::MainWindow(const SiteAddresses& sites, std::filesystem::path program_dir)
    : sites_(sites),
      program_dir_(std::move(program_dir)),
      open_url_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      speed_limit_(kilobytes_per_second(read_transfer_settings().max_download_kbps)),
      version_label_(this),
      download_button_(this),
      stop_button_(this),
      pause_button_(this),
      search_button_(this),
      address_box_(this),
      track_list_(this),
      model_(tracks_) {
    setWindowTitle(to_qstring(kWindowTitle));
    move(kLeft, kTop);
    resize(kOuterWidth, kOuterHeight);

    place(version_label_, kVersionLabel, 456, 40, 80, 24);
    version_label_.setText(to_qstring(kProgramVersion));
    place(download_button_, kDownloadAllButton, 484, 0, 58, 23);
    download_button_.setText(to_qstring(kCaptionDownloadAll));
    place(stop_button_, kStopButton, 436, 0, 46, 23);
    stop_button_.setText(to_qstring(kCaptionStop));
    place(pause_button_, kPauseButton, 389, 0, 46, 23);
    pause_button_.setText(to_qstring(pause_caption(controls_.pause_toggle())));
    place(search_button_, kSearchButton, 341, 0, 46, 23);
    search_button_.setText(to_qstring(kCaptionSearch));
    place(address_box_, kAddressBox, 2, 0, 334, 23);
    connect(&address_box_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controls_.set_address(from_qstring(text)); });
    address_box_.setText(to_qstring(list_index_address(sites_)));

    place(track_list_, kTrackList, 1, 24, 544, 552);
    track_list_.setRootIsDecorated(false);
    track_list_.setItemsExpandable(false);
    track_list_.setUniformRowHeights(true);
    track_list_.setModel(&model_);
    track_list_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    track_list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&track_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        track_list_menu()->exec(track_list_.viewport()->mapToGlobal(at));
    });
    track_list_.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    track_list_.header()->setStretchLastSection(false);
    for (int column = 0; column < TrackListModel::kColumns; ++column) {
        track_list_.setColumnWidth(column, kColumnWidths[column]);
    }

    connect(&search_button_, &QPushButton::clicked, this,
            [this] { search_clicked(environment()); });
    connect(&pause_button_, &QPushButton::clicked, this, &MainWindow::pause_button_clicked);
    connect(&stop_button_, &QPushButton::clicked, this, [this] { stop_clicked(slots_); });
    connect(&download_button_, &QPushButton::clicked, this,
            [this] { download_all_clicked(environment()); });
}

MainWindow::~MainWindow() {
    shut_down_workers(std::chrono::milliseconds(900));
}

void MainWindow::pause_button_clicked() {
    pause_clicked(controls_, slots_);
    pause_button_.setText(to_qstring(pause_caption(controls_.pause_toggle())));
}

std::unique_ptr<QMenu> MainWindow::track_list_menu() {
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
        if (model_.handle(row).generation == tracks_.generation()) {
            selected.push_back(model_.handle(row));
        }
    }
    return make_track_list_menu(
        {tracks_, std::move(selected), program_dir_, open_url_, &speed_limit_}, this);
}

void MainWindow::fit_outer_size() {
    fit_outer_size_until_framed(kFrameChecks);
}

// A window manager may add its frame only a moment after the window shows;
// until the frame is known, look again shortly and fit once more.
void MainWindow::fit_outer_size_until_framed(int checks_left) {
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    move(kLeft, kTop);
    if (frame == QSize(0, 0) && checks_left > 0) {
        QTimer::singleShot(kFrameCheckInterval, this,
                           [this, checks_left] { fit_outer_size_until_framed(checks_left - 1); });
    }
}

bool MainWindow::shut_down_workers(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    slots_.close();
    return slots_.join_all(deadline);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shut_down_workers(std::chrono::milliseconds(900));
    event->accept();
}

WorkerEnvironment MainWindow::environment() {
    return WorkerEnvironment{sites_,        program_dir_, tracks_,
                             controls_,     slots_,       read_transfer_settings(),
                             retry_policy_, &speed_limit_};
}

}  // namespace vx
