/*
 * Starts this executable again as a child that runs the window on its own, and tracks the child's
 * peak resident memory from /proc until it ends. kill and wait both sample the peak, and wait
 * reaps the child. run_window_process is the child's side: it searches, waits for resolving and
 * downloads through WindowDriver, and its exit code tells how far it got.
 */
#include "bench/app/window_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/window_driver.h"

extern char** environ;

namespace vx::bench {
namespace {

constexpr std::chrono::seconds kRunLimit{1200};
constexpr std::chrono::milliseconds kLookInterval{20};

}  // namespace

WindowProcess::WindowProcess(const std::filesystem::path& self, const SiteAddresses& sites,
                             const Text& list_page, const std::filesystem::path& folder, int rows) {
    // The order matches what run_window_process reads: eight arguments, with argv[1] the flag.
    std::vector<std::string> arguments = {
        self.string(),          kWindowProcessFlag,      sites.catalogue_base.str(),
        sites.media_base.str(), sites.author_base.str(), list_page.str(),
        folder.string(),        std::to_string(rows)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // On failure pid_ is not set from the spawn.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
        pid_ = pid;
    }
}

WindowProcess::~WindowProcess() {
    if (pid_ > 0) {
        kill();
        wait();
    }
}

void WindowProcess::look_at_peak() {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // VmHWM is the peak resident set in kB. atol skips the spaces after the six-character
            // tag and stops at " kB". The maximum is kept because the file is gone once the child
            // is reaped.
            peak_resident_kb_ = std::max(peak_resident_kb_, std::atol(line.c_str() + 6));
        }
    }
}

void WindowProcess::kill() {
    if (pid_ > 0) {
        // Sampled before SIGKILL, since nothing can be read once the child is gone.
        look_at_peak();
        ::kill(pid_, SIGKILL);
    }
}

WindowProcessEnd WindowProcess::wait() {
    WindowProcessEnd end;
    if (pid_ <= 0) {
        return end;
    }
    int status = 0;
    for (;;) {
        look_at_peak();
        // WNOHANG lets the loop sample the peak every 20 ms while the child runs. A child ended by
        // a signal gets exit code -1.
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (ended < 0) {
            break;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
    end.peak_resident_kb = peak_resident_kb_;
    // Cleared so the destructor and any later kill or wait leave the reaped pid alone.
    pid_ = -1;
    return end;
}

int run_window_process(int argc, char** argv) {
    // Returns 2 for a wrong argument count, 3 when resolving or the download ran out of time, and
    // 4 when not every row finished.
    if (argc != 8) {
        return 2;
    }
    // The QApplication must exist before the window is built.
    QApplication application(argc, argv);
    const SiteAddresses sites{Text(argv[2]), Text(argv[3]), Text(argv[4])};
    const Text list_page(argv[5]);
    const int rows = std::atoi(argv[7]);
    WindowDriver driver(
        sites, [list_page](int) { return list_page; }, argv[6]);
    driver.search(1);
    if (!driver.wait_until_resolved(rows, kRunLimit) || !driver.download_all(kRunLimit)) {
        return 3;
    }
    return driver.rows_done() == rows ? 0 : 4;
}

}  // namespace vx::bench
