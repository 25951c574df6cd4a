// The demo started twice, as its user starts it: the second start listens on
// the same addresses, so the last list comes back and the tracks saved at the
// first start are known as saved ("已下载过" in their status's tooltip), in
// the restored list and in a new search alike. Its own process, since each
// start makes the one QApplication in turn.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window/control_names.h"
#include "app/window/main_window.h"
#include "demo/demo_places.h"
#include "demo/demo_runs.h"
#include "demo/demo_start.h"
#include "tests/app/window/program_start.h"
#include "tests/support/event_pump.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::pump_until;

// What the list shows: each row's status and its status's tooltip.
struct RowsSeen {
    std::vector<QString> statuses;
    std::vector<QString> tips;
};

RowsSeen rows_of(const MainWindow& window) {
    const TrackListModel& model = window.track_list_model();
    RowsSeen seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex status = model.index(row, 2);
        seen.statuses.push_back(status.data().toString());
        seen.tips.push_back(status.data(Qt::ToolTipRole).toString());
    }
    return seen;
}

bool all_resolved(const MainWindow& window, int rows) {
    const TrackListModel& model = window.track_list_model();
    if (model.rowCount() != rows) {
        return false;
    }
    for (int row = 0; row < rows; ++row) {
        if (model.index(row, 1).data().toString().isEmpty()) {
            return false;
        }
    }
    return true;
}

bool all_saved(const MainWindow& window, int rows) {
    const RowsSeen seen = rows_of(window);
    return static_cast<int>(seen.statuses.size()) == rows &&
           std::all_of(seen.statuses.begin(), seen.statuses.end(),
                       [](const QString& status) { return status == QString("下载成功"); });
}

// Every row's status tooltip tells of its earlier save.
bool all_marked(const MainWindow& window, int rows) {
    const RowsSeen seen = rows_of(window);
    return static_cast<int>(seen.tips.size()) == rows &&
           std::all_of(seen.tips.begin(), seen.tips.end(),
                       [](const QString& tip) { return tip.contains("已下载过"); });
}

int start_demo(const DemoSiteOptions& options, const DemoPlaces& places,
               const std::function<void(MainWindow&)>& drive) {
    std::string name = "demo_restart_test";
    char* argv[] = {name.data(), nullptr};
    return run_demo_window(1, argv, options, places, drive_then_close(drive));
}

constexpr int kTracks = 5;

TEST(DemoRestart, KeepsTheLastListAndWhatWasSaved) {
    const testing::TempFolder root;
    const fs::path home = root.path() / "home";
    const fs::path runtime = root.path() / "runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    const std::optional<DemoPlaces> places = demo_places("", home.string());
    ASSERT_TRUE(places);

    DemoSiteOptions options = demo_site_options(DemoSiteOptions{.tracks_per_page = kTracks});
    // Ports nobody listens on now, so that both starts find them free even
    // while another demo holds the usual ones.
    options.ports = DemoPorts{testing::free_loopback_port(), testing::free_loopback_port(),
                              testing::free_loopback_port()};

    // The first start: Search and Download all.
    QString first_address;
    bool saved = false;
    EXPECT_EQ(
        start_demo(options, *places,
                   [&](MainWindow& window) {
                       window.search_requested();
                       if (!pump_until([&] { return all_resolved(window, kTracks); }, 20s)) {
                           return;
                       }
                       window.findChild<QPushButton*>(control_names::kDownloadAllButton)->click();
                       saved = pump_until([&] { return all_saved(window, kTracks); }, 30s);
                       first_address =
                           window.findChild<QLineEdit*>(control_names::kAddressBox)->text();
                   }),
        0);
    ASSERT_TRUE(saved);
    // Into the demo's own folder, not the program's.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(places->tracks)) {
        files += entry.path().extension() == ".mp3" ? 1 : 0;
    }
    EXPECT_EQ(files, static_cast<std::size_t>(kTracks));
    EXPECT_FALSE(fs::exists(home / ".local/share/vellumix"));
    EXPECT_FALSE(fs::exists(home / ".config/vellumix"));

    // The second start: the list as it was, and its tracks known as saved,
    // before a search and after one.
    QString restored_address;
    RowsSeen restored;
    RowsSeen searched;
    EXPECT_EQ(
        start_demo(
            options, *places,
            [&](MainWindow& window) {
                pump_until([&] { return window.track_list_model().rowCount() == kTracks; }, 10s);
                restored_address = window.findChild<QLineEdit*>(control_names::kAddressBox)->text();
                restored = rows_of(window);
                window.search_requested();
                // The rows of the new list, not the restored ones the search
                // is about to replace. The collection marks a row saved before
                // once its address is known, a moment after it is resolved.
                pump_until(
                    [&] {
                        return !window.session().searching() && all_resolved(window, kTracks) &&
                               all_marked(window, kTracks);
                    },
                    20s);
                searched = rows_of(window);
            }),
        0);
    EXPECT_EQ(restored_address.toStdString(), first_address.toStdString());
    ASSERT_EQ(restored.statuses.size(), static_cast<std::size_t>(kTracks));
    ASSERT_EQ(searched.tips.size(), static_cast<std::size_t>(kTracks));
    for (int row = 0; row < kTracks; ++row) {
        EXPECT_EQ(restored.statuses[row], QString("下载成功")) << row;
        EXPECT_TRUE(restored.tips[row].contains("已下载过")) << restored.tips[row].toStdString();
        EXPECT_TRUE(searched.tips[row].contains("已下载过")) << searched.tips[row].toStdString();
    }
    remove_skin_file();
}

}  // namespace
}  // namespace vx
