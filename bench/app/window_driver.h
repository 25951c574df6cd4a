#pragma once

// The real main window, offscreen, pointed at a demo site: the far-network
// benchmark presses its buttons and watches its track list as a user would.

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/window/main_window.h"
#include "demo/demo_site.h"

namespace vx::bench {

class WindowDriver {
  public:
    WindowDriver(const DemoSite& site, const std::filesystem::path& program_dir);
    // For a window in a process of its own, away from the site: `list_page`
    // gives the list page's address for a kind.
    WindowDriver(const SiteAddresses& sites, std::function<Text(int kind)> list_page,
                 const std::filesystem::path& program_dir);
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Types the list page's address for `kind` and presses Search.
    void search(int kind);
    // Runs the event loop until `rows` rows each hold an MP3 address. False
    // when `limit` passed first.
    bool wait_until_resolved(int rows, std::chrono::seconds limit);
    // Runs the event loop until the list holds `rows` rows. False when
    // `limit` passed first.
    bool wait_until_rows(int rows, std::chrono::seconds limit);
    // Presses Download all and runs the event loop until the run has ended
    // or every row has a final status. False when `limit` passed first.
    bool download_all(std::chrono::seconds limit);

    // Presses Stop and runs the event loop until the workers the slots held
    // have ended; the seconds from the click, or a negative number when
    // `limit` passed first.
    double stop(std::chrono::seconds limit);
    int row_count() const;
    Text cell(int row, int column) const;
    // Rows marked "下载成功".
    int rows_done() const;

  private:
    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit);

    std::function<Text(int kind)> list_page_;
    MainWindow window_;
};

}  // namespace vx::bench
