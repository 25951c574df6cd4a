// The program started while a sync holds its download folder: the window
// opens all the same, its empty list names the folder as a sync's and points
// to "更改下载文件夹…", Search works, and Download all waits, fetching
// nothing, until the sync lets go of the folder or the window moves to
// another one; then every track is saved. Stop ends the wait. Its own
// process, since each start makes the one QApplication in turn.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/list/track_name.h"
#include "app/core/places/folder_claim.h"
#include "app/window/application.h"
#include "app/window/control_names.h"
#include "app/window/folder_text.h"
#include "app/window/main_window.h"
#include "demo/demo_site.h"
#include "tests/app/window/program_start.h"
#include "tests/app/window/window_fixture.h"
#include "tests/support/event_pump.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::pump_for;
using testing_support::pump_until;

bool every_status(const MainWindow& window, int rows, const QString& status) {
    const TrackListModel& model = window.track_list_model();
    if (model.rowCount() != rows) {
        return false;
    }
    for (int row = 0; row < rows; ++row) {
        if (model.index(row, 2).data().toString() != status) {
            return false;
        }
    }
    return true;
}

bool all_resolved(const MainWindow& window, int rows) {
    const TrackListModel& model = window.track_list_model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 1).data().toString().isEmpty()) {
            return false;
        }
    }
    return model.rowCount() == rows;
}

// The words of the message box the window shows now; empty without one.
QString shown_box_words(const MainWindow& window) {
    for (const QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box->text();
        }
    }
    return {};
}

int media_requests(const DemoSite& site) {
    int count = 0;
    for (const RecordedRequest& request : site.requests()) {
        count += request.server == "media" ? 1 : 0;
    }
    return count;
}

// What happens while Download all waits: the sync lets go of the folder,
// the user chooses another, or the user presses Stop before the sync ends.
enum class FolderFreed { sync_ends, another_folder, stopped_first };

struct Seen {
    bool shown = false;
    QString hint;
    bool searched = false;
    int media_while_waiting = -1;
    bool still_ready = false;
    QString waiting_words;
    bool saved = false;
};

constexpr int kTracks = 3;

class FolderBusyWindow : public ::testing::TestWithParam<FolderFreed> {};

TEST_P(FolderBusyWindow, OpensSearchesAndDownloadsOnceAFolderIsFree) {
    const testing::TempFolder root;
    const fs::path busy = root.path() / "busy";
    const fs::path other = root.path() / "other";
    fs::create_directories(other);
    const fs::path data_home = start_folders(root.path(), busy).data_home;

    // The sync, as it holds its folder.
    auto sync = std::make_unique<FolderClaim>(locks_dir_of(data_home / "vellumix"), busy);
    ASSERT_EQ(sync->result(), FolderClaim::Result::taken);

    DemoSite site(DemoSiteOptions{.tracks_per_page = kTracks});
    ASSERT_TRUE(site.serving());

    Seen seen;
    const auto drive = [&](MainWindow& window) {
        seen.shown = true;
        seen.hint = window.findChild<TrackListView*>(QString::fromUtf8(control_names::kTrackList))
                        ->empty_hint();
        window.search_requested();
        seen.searched = pump_until([&] { return all_resolved(window, kTracks); }, 20s);
        window.findChild<QPushButton*>(QString::fromUtf8(control_names::kDownloadAllButton))
            ->click();
        // Two tries of the claim go by.
        pump_for(2500ms);
        seen.media_while_waiting = media_requests(site);
        seen.still_ready = every_status(window, kTracks, QString("准备下载"));
        seen.waiting_words = shown_box_words(window);
        switch (GetParam()) {
            case FolderFreed::sync_ends:
                sync.reset();
                break;
            case FolderFreed::another_folder: {
                window.set_folder_chooser([&](const fs::path&) { return other; });
                const auto menu = window.track_list_menu();
                if (QAction* change = testing_support::menu_action(*menu, "更改下载文件夹…")) {
                    change->trigger();
                }
                break;
            }
            case FolderFreed::stopped_first:
                window.findChild<QPushButton*>(QString::fromUtf8(control_names::kStopButton))
                    ->click();
                sync.reset();
                break;
        }
        // A wait that Stop ended starts nothing once the folder is free.
        seen.saved = pump_until([&] { return every_status(window, kTracks, QString("下载成功")); },
                                GetParam() == FolderFreed::stopped_first ? 2500ms : 20s);
    };

    const char* argv[] = {"folder_busy_window_test", nullptr};
    const int exit_code =
        run_application(1, const_cast<char**>(argv), site.addresses(), drive_then_close(drive));

    EXPECT_EQ(exit_code, 0);
    ASSERT_TRUE(seen.shown) << "the window did not open";
    const QString named = folder_for_display(busy);
    EXPECT_TRUE(seen.hint.contains(named) && seen.hint.contains("sync") &&
                seen.hint.contains("更改下载文件夹…"))
        << seen.hint.toStdString();
    EXPECT_TRUE(seen.searched);
    EXPECT_EQ(seen.media_while_waiting, 0);
    EXPECT_TRUE(seen.still_ready);
    EXPECT_TRUE(seen.waiting_words.contains(named)) << seen.waiting_words.toStdString();
    if (GetParam() == FolderFreed::stopped_first) {
        EXPECT_FALSE(seen.saved);
        EXPECT_EQ(media_requests(site), 0);
    } else {
        EXPECT_TRUE(seen.saved);
        const fs::path landed = GetParam() == FolderFreed::sync_ends ? busy : other;
        for (const DemoTrack& track : site.tracks(5)) {
            EXPECT_TRUE(
                fs::is_regular_file(landed / *track_file_name(track_name_from_page(track.name))))
                << landed;
        }
    }

    remove_skin_file();
}

INSTANTIATE_TEST_SUITE_P(Freed, FolderBusyWindow,
                         ::testing::Values(FolderFreed::sync_ends, FolderFreed::another_folder,
                                           FolderFreed::stopped_first));

}  // namespace
}  // namespace vx
