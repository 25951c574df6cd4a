#pragma once

// A main window pointed at a demo site on loopback, with a program directory
// of its own, and the means to click its buttons and wait for its workers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/workers/worker_slots.h"
#include "app/settings/settings_file.h"
#include "app/window/control_names.h"
#include "app/window/main_window.h"
#include "app/words/pause_caption.h"
#include "app/words/track_status.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"

namespace vx::testing_support {

using namespace control_names;

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the demo site and a window pointed at it; with a
    // `collection_file`, the window keeps its list there.
    void start(DemoSiteOptions options = {}, const std::filesystem::path& collection_file = {});

    TrackList& tracks() { return window->track_list(); }
    // A row of the current list, for writes; its status cell's tooltip.
    RowHandle row(int index) { return RowHandle{tracks().generation(), index}; }
    Text status_tip(int index) {
        const std::optional<TrackRow> shown = tracks().row(index);
        const char* home = std::getenv("HOME");
        return shown ? row_tip(*shown, kStatusColumn, home != nullptr ? home : "") : Text();
    }
    WorkerSlots& worker_slots() { return window->session().worker_slots(); }
    void click(const char* button);
    void set_address(const Text& address);
    // What the Pause button says, in UTF-8.
    std::string pause_caption() const;
    // Writes the settings file; the window, when open, takes its choices up
    // for its next Search and Download all.
    void write_settings(const std::string& content) const;

    // Runs the window's event loop until `done` holds or `limit` passes.
    bool wait_for(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs the event loop for `span`, for checks that nothing happens.
    void keep_running(std::chrono::milliseconds span);
    // Waits until `worker` has ended.
    bool wait_ended(const std::shared_ptr<Worker>& worker,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Search, wait for it and the resolve run it starts.
    void search_and_resolve(const Text& address);

    std::vector<RecordedRequest> requests_to(const std::string& server) const;
    // The names of the files in the program's directory.
    std::set<std::string> files() const;
    // Those of them that are not hidden: the tracks, without part files.
    std::set<std::string> track_files() const;
    std::string file_content(const std::string& name) const;
    void write_file(const std::string& name, const std::string& content) const;

    std::filesystem::path program_dir;
    std::unique_ptr<DemoSite> site;
    std::unique_ptr<MainWindow> window;

  private:
    std::unique_ptr<testing::TempFolder> folder_;
    std::unique_ptr<testing::TempFolder> config_folder_;
};

}  // namespace vx::testing_support
