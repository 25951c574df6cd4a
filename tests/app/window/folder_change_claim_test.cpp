// The program as it runs, its download folder changed during a Download all:
// the old folder stays claimed (a sync there is refused) until the run that
// writes there has ended, the new one is claimed at once, and moving back to
// the old one meanwhile is no conflict with itself. Its own process, since
// run_application makes the one QApplication.

#include <gtest/gtest.h>

#include "app/core/workers/worker_slots.h"

#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/core/list/track_name.h"
#include "app/core/places/folder_claim.h"
#include "app/window/application.h"
#include "app/window/control_names.h"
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
using testing_support::pump_until;

// What a claim of another program on `folder` finds, now.
FolderClaim::Result claim_now(const fs::path& locks_dir, const fs::path& folder) {
    return FolderClaim(locks_dir, folder).result();
}

struct Seen {
    bool ran = false;
    FolderClaim::Result old_before = FolderClaim::Result::unchecked;
    bool moved = false;
    FolderClaim::Result old_while_running = FolderClaim::Result::unchecked;
    FolderClaim::Result new_while_running = FolderClaim::Result::unchecked;
    bool moved_back = false;
    FolderClaim::Result new_after_back = FolderClaim::Result::unchecked;
    bool moved_again = false;
    bool run_ended = false;
    FolderClaim::Result old_after = FolderClaim::Result::unchecked;
    FolderClaim::Result new_after = FolderClaim::Result::unchecked;
};

TEST(FolderChange, TheOldFolderStaysClaimedUntilTheRunWritingThereEnds) {
    const testing::TempFolder root;
    const fs::path old_folder = root.path() / "old";
    const fs::path new_folder = root.path() / "new";
    fs::create_directories(new_folder);
    const fs::path locks =
        locks_dir_of(start_folders(root.path(), old_folder).data_home / "vellumix");

    // Two tracks, each taking about two seconds to arrive.
    DemoSite site(DemoSiteOptions{.tracks_per_page = 2, .mp3_size = 120'000, .media_pace = 60'000});
    ASSERT_TRUE(site.serving());

    Seen seen;
    const auto drive = [&](MainWindow& window) {
        seen.ran = true;
        seen.old_before = claim_now(locks, old_folder);
        window.search_requested();
        WorkerSlots& workers = window.session().worker_slots();
        const bool resolved = pump_until(
            [&] {
                const auto search = workers.search_thread();
                const auto resolve = workers.worker_thread();
                return search && search->finished() && resolve && resolve->finished() &&
                       window.track_list_model().rowCount() > 0;
            },
            20s);
        auto* download_all =
            window.findChild<QPushButton*>(QString::fromUtf8(control_names::kDownloadAllButton));
        if (resolved && download_all != nullptr) {
            download_all->click();
            // Bytes on their way into the old folder.
            pump_until([&] { return site.media_bytes_sent() > 0; }, 10s);
            const auto change_to = [&](const fs::path& folder) {
                window.set_folder_chooser([folder](const fs::path&) { return folder; });
                const auto menu = window.track_list_menu();
                if (QAction* change = testing_support::menu_action(*menu, "更改下载文件夹…")) {
                    change->trigger();
                }
                return window.download_folder() == folder;
            };
            seen.moved = change_to(new_folder);
            seen.old_while_running = claim_now(locks, old_folder);
            seen.new_while_running = claim_now(locks, new_folder);
            // Back to the folder the run holds, and away again: its claim is
            // taken up, not refused as another program's.
            seen.moved_back = change_to(old_folder);
            seen.new_after_back = claim_now(locks, new_folder);
            seen.moved_again = change_to(new_folder);
            seen.run_ended = pump_until([&] { return !window.download_all_running(); }, 60s);
            // The run's hold goes as its thread ends.
            pump_until([&] { return claim_now(locks, old_folder) == FolderClaim::Result::taken; },
                       5s);
            seen.old_after = claim_now(locks, old_folder);
            seen.new_after = claim_now(locks, new_folder);
        }
    };

    const char* argv[] = {"folder_change_claim_test", nullptr};
    const int exit_code =
        run_application(1, const_cast<char**>(argv), site.addresses(), drive_then_close(drive));

    EXPECT_EQ(exit_code, 0);
    ASSERT_TRUE(seen.ran) << "the window was never shown";
    EXPECT_EQ(seen.old_before, FolderClaim::Result::held);
    EXPECT_TRUE(seen.moved);
    EXPECT_EQ(seen.old_while_running, FolderClaim::Result::held);
    EXPECT_EQ(seen.new_while_running, FolderClaim::Result::held);
    EXPECT_TRUE(seen.moved_back);
    EXPECT_EQ(seen.new_after_back, FolderClaim::Result::taken);  // no run there: let go
    EXPECT_TRUE(seen.moved_again);
    EXPECT_TRUE(seen.run_ended);
    EXPECT_EQ(seen.old_after, FolderClaim::Result::taken);
    EXPECT_EQ(seen.new_after, FolderClaim::Result::held);
    // The run wrote its tracks where it started.
    for (const DemoTrack& track : site.tracks(5)) {
        EXPECT_TRUE(
            fs::is_regular_file(old_folder / *track_file_name(track_name_from_page(track.name))));
    }

    remove_skin_file();
}

}  // namespace
}  // namespace vx
