#pragma once

// The program's window in a process of its own, for figures that need one: a
// run killed halfway, and the peak resident size of the program alone, apart
// from the demo site that serves it. The benchmark starts itself again with
// kWindowProcessFlag; that process searches the list page, waits for its rows
// to resolve and downloads them all, then ends.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "app/core/site/site_addresses.h"
#include "text/text.h"

namespace vx::bench {

inline constexpr const char* kWindowProcessFlag = "--window-process";

struct WindowProcessEnd {
    int exit_code = -1;         // -1 when killed or not started
    long peak_resident_kb = 0;  // of the process alone
};

class WindowProcess {
  public:
    // Starts `self` (this benchmark's executable) as a window downloading the
    // `rows` rows of `list_page` into `folder`.
    WindowProcess(const std::filesystem::path& self, const SiteAddresses& sites,
                  const Text& list_page, const std::filesystem::path& folder, int rows);
    // Kills it when it still runs.
    ~WindowProcess();
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    bool started() const noexcept { return pid_ > 0; }
    // Ends it at once, as a power cut or `kill -9` would.
    void kill();
    // Waits for it to end, watching its peak resident size meanwhile.
    WindowProcessEnd wait();

  private:
    // Its own high-water mark (VmHWM), which counts only what the program
    // touched after its start; the resource usage wait4 reports would also
    // count the benchmark's own memory from before the exec.
    void look_at_peak();

    pid_t pid_ = -1;
    long peak_resident_kb_ = 0;
};

// The process's own work, called by main when its first argument is
// kWindowProcessFlag: 0 when every row was downloaded.
int run_window_process(int argc, char** argv);

}  // namespace vx::bench
