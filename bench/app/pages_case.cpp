/*
 * Times how long the window takes, with all_pages=true, to read every list page of a far site, and
 * compares that with curl fetching the same addresses in one run. It also times Stop pressed
 * partway through the page reading. The settings file is written directly and removed after both
 * window runs, so later cases start without all_pages.
 */
#include "bench/app/pages_case.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/app/far_site.h"
#include "bench/app/window_driver.h"
#include "demo/demo_site.h"
#include "demo/list_page.h"
#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTracksPerPage = 36;
constexpr double kGoal = 1.2;
constexpr double kStopGoalMs = 200;
constexpr std::chrono::seconds kLimit{120};

// Seconds a curl command took, or a negative number when it failed. "-q"
// first keeps any user configuration out.
double time_curl(const std::string& arguments) {
    // --fail turns HTTP errors into a nonzero exit. Callers pass arguments that begin with a
    // space.
    const std::string command = "curl -q -s -S --fail" + arguments + " >/dev/null";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = seconds_since(start);
    // system returns -1 when no shell could run, and otherwise a wait status. Only a normal exit
    // with code 0 yields a time.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

void pages_case(const std::filesystem::path& config) {
    const DemoSite site(far_site(kTracksPerPage, 0, false));
    std::vector<std::string> addresses;
    int rows = 0;
    // The expected row count is summed over all kListPages pages.
    for (int page = 1; page <= kListPages; ++page) {
        addresses.push_back(site.list_page_address(kListKind, page).str());
        rows += static_cast<int>(site.tracks(kListKind, page).size());
    }

    std::filesystem::create_directories(config / "vellumix");
    std::ofstream(config / "vellumix" / "vellumix.conf", std::ios::trunc)
        << "[search]\nall_pages=true\n";
    double ours = 0;
    int read = 0;
    bool complete = false;
    {
        const vx::testing::TempFolder folder;
        WindowDriver driver(site, folder.path());
        const auto start = Clock::now();
        driver.search(kListKind);
        // On timeout this returns false, but the elapsed time and the rows read so far are still
        // recorded.
        complete = driver.wait_until_rows(rows, kLimit);
        ours = seconds_since(start);
        read = driver.row_count();
    }
    // Stop while the pages are read: a request is under way at any moment.
    double stop = -1;
    {
        const vx::testing::TempFolder folder;
        WindowDriver driver(site, folder.path());
        driver.search(kListKind);
        // 4 × 36 = 144 rows means the fourth page has been read. If that never happens, stop stays
        // -1 and the Stop verdict misses.
        if (driver.wait_until_rows(4 * kTracksPerPage, kLimit)) {
            stop = driver.stop(kLimit);
        }
    }
    std::filesystem::remove(config / "vellumix" / "vellumix.conf");

    // One curl run keeps its connection from page to page, as the window does.
    std::string one_run;
    for (const std::string& address : addresses) {
        // Each address is single-quoted for the shell. curl reuses one connection across the URLs
        // of a single run.
        one_run += " -o /dev/null '" + address + "'";
    }
    const double theirs = time_curl(one_run);
    double separate = 0;
    for (const std::string& address : addresses) {
        separate += time_curl(" -o /dev/null '" + address + "'");
    }
    // A failed curl run gives a ratio of 0, and the theirs > 0 term in the verdict turns that into
    // a miss.
    const double ratio = theirs > 0 ? ours / theirs : 0;
    std::printf(
        "pages: %d list pages of %d tracks, all_pages=true: ours %.2f s from the Search click to "
        "the last page's rows (%d/%d rows), curl over the same %d addresses in one run %.2f s, "
        "ratio %.2f, goal <= %.2f: %s%s (%d curl runs, one per page: %.2f s)\n",
        kListPages, kTracksPerPage, ours, read, rows, kListPages, theirs, ratio, kGoal,
        verdict(complete && theirs > 0 && ratio <= kGoal), complete ? "" : " (rows missing)",
        kListPages, separate);
    std::printf(
        "pages: Stop after the fourth page, until the search and its resolve run had "
        "ended: %.0f ms, goal <= %.0f ms: %s\n",
        stop * 1000, kStopGoalMs, verdict(stop >= 0 && stop * 1000 <= kStopGoalMs));
    std::fflush(stdout);
}

}  // namespace vx::bench
