// Prints how fast the window fills, resolves and downloads against the demo
// site on loopback, how long the window's event loop was ever kept waiting,
// and how soon Stop ends the workers.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/core/workers/worker_slots.h"
#include "app/settings/settings_file.h"
#include "app/window/control_names.h"
#include "app/window/main_window.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace {

using Clock = std::chrono::steady_clock;
using vx::DemoSite;
using vx::DemoSiteOptions;
using vx::MainWindow;

using namespace vx::control_names;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop until `done` holds, and records the longest time the
// loop went without serving a 1 ms timer.
struct LoopWatch {
    double longest_gap_ms = 0;

    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
        QElapsedTimer since_tick;
        since_tick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest_gap_ms = std::max(longest_gap_ms, since_tick.nsecsElapsed() / 1e6);
            since_tick.restart();
        });
        tick.start();
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline) {
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents);
        }
        return true;
    }
};

struct Bench {
    DemoSite site;
    vx::testing::TempFolder folder;
    std::filesystem::path dir = folder.path();
    MainWindow window;

    explicit Bench(const DemoSiteOptions& options)
        : site(options), window(site.addresses(), dir, vx::read_settings()) {
        window.show();
    }
    ~Bench() { window.shut_down_workers(std::chrono::seconds(2)); }

    void click(const char* name) {
        window.findChild<QPushButton*>(QString::fromUtf8(name))->click();
    }
    void search(int kind) {
        window.findChild<QLineEdit*>(QString::fromUtf8(kAddressBox))
            ->setText(QString::fromStdString(vx::cp936_to_utf8(site.list_page_address(kind))));
        click(kSearchButton);
    }
    static bool ended(const std::shared_ptr<vx::Worker>& worker) {
        return worker != nullptr && worker->finished();
    }
    // Searches list page `kind` and waits for the search and its resolve run.
    void search_and_resolve(int kind, LoopWatch& watch) {
        search(kind);
        watch.run_until([&] { return !window.session().searching(); }, std::chrono::seconds(60));
        watch.run_until([&] { return !window.session().resolving(); }, std::chrono::seconds(60));
    }
    // Every row due again, for the next Download all, and the tracks of the
    // last one gone: a track still in place would only be asked whether it
    // changed, and the round would move no body.
    void mark_all_ready() {
        vx::TrackList& tracks = window.track_list();
        for (int row = 0; row < tracks.row_count(); ++row) {
            tracks.set_state(tracks.row(row)->handle, vx::TrackReady{});
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".mp3") {
                std::filesystem::remove(entry.path());
            }
        }
    }
};

void search_5000(int round) {
    DemoSiteOptions options;
    options.tracks_per_page = 5000;
    Bench bench(options);
    LoopWatch watch;
    const auto start = Clock::now();
    bench.search(1);
    const bool ok =
        watch.run_until([&] { return bench.window.track_list_model().rowCount() == 5000; },
                        std::chrono::seconds(60));
    const double took = seconds_since(start);
    bench.window.session().worker_slots().stop_slots();
    std::printf(
        "round %d: search 5000 rows: %s in %.3f s (goal < 1 s); longest event-loop gap "
        "%.1f ms (goal < 50 ms)\n",
        round, ok ? "shown" : "NOT shown", took, watch.longest_gap_ms);
}

void resolve_1000(int round) {
    DemoSiteOptions options;
    options.tracks_per_page = 1000;
    Bench bench(options);
    LoopWatch watch;
    bench.search(2);
    watch.run_until(
        [&] { return Bench::ended(bench.window.session().worker_slots().search_thread()); },
        std::chrono::seconds(60));
    const auto start = Clock::now();
    const auto resolve = bench.window.session().worker_slots().worker_thread();
    const bool ok =
        watch.run_until([&] { return Bench::ended(resolve); }, std::chrono::seconds(60));
    const double took = seconds_since(start);
    std::printf(
        "round %d: resolve 1000 rows: %s in %.3f s = %.0f rows/s (goal >= 1000); longest "
        "gap %.1f ms\n",
        round, ok ? "done" : "NOT done", took, 1000 / took, watch.longest_gap_ms);
}

void download_200() {
    constexpr int kTracks = 200;
    constexpr std::size_t kSize = 1 << 20;
    DemoSiteOptions options;
    options.tracks_per_page = kTracks;
    options.mp3_size = kSize;
    Bench bench(options);
    LoopWatch watch;
    bench.search_and_resolve(3, watch);

    // The same addresses fetched in turn by one curl command, in rounds that
    // alternate with the program's own, so that both meet the same load.
    const vx::testing::TempFolder curl_folder;
    const std::filesystem::path& curl_dir = curl_folder.path();
    std::string command = "curl -s";
    vx::TrackList& tracks = bench.window.track_list();
    for (int row = 0; row < tracks.row_count(); ++row) {
        command += " -o '" + (curl_dir / ("f" + std::to_string(row))).string() + "' '" +
                   tracks.cell(row, vx::kMp3AddressColumn).str() + "'";
    }
    const double mb = kTracks * static_cast<double>(kSize) / (1 << 20);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 1; round <= 3; ++round) {
        const auto curl_start = Clock::now();
        const int curl_status = std::system(command.c_str());
        theirs.push_back(seconds_since(curl_start));

        bench.mark_all_ready();
        const auto start = Clock::now();
        bench.click(kDownloadAllButton);
        const auto download = bench.window.session().worker_slots().worker_thread();
        const bool ok =
            watch.run_until([&] { return Bench::ended(download); }, std::chrono::seconds(120));
        ours.push_back(seconds_since(start));
        int done = 0;
        for (int row = 0; row < tracks.row_count(); ++row) {
            done += std::holds_alternative<vx::TrackDone>(tracks.state(row)) ? 1 : 0;
        }
        std::printf(
            "round %d: download 200 x 1 MB: %s, %d done in %.3f s = %.1f MB/s; curl (exit %d) "
            "%.3f s = %.1f MB/s\n",
            round, ok ? "ended" : "NOT ended", done, ours.back(), mb / ours.back(), curl_status,
            theirs.back(), mb / theirs.back());
    }
    std::printf(
        "download: median %.1f MB/s against curl's %.1f MB/s, ratio %.2f (goal >= 0.7); "
        "longest gap %.1f ms\n",
        mb / median(ours), mb / median(theirs), median(theirs) / median(ours),
        watch.longest_gap_ms);
}

// Clicks Stop and runs the event loop until every worker the slots held has
// ended. Milliseconds from the click; negative when some worker never ended.
double stop_and_time(Bench& bench, LoopWatch& watch) {
    vx::WorkerSlots& worker_slots = bench.window.session().worker_slots();
    const std::shared_ptr<vx::Worker> workers[] = {worker_slots.search_thread(),
                                                   worker_slots.worker_thread()};
    const auto start = Clock::now();
    bench.click(kStopButton);
    const bool ended = watch.run_until(
        [&] {
            return std::all_of(std::begin(workers), std::end(workers), [](const auto& worker) {
                return worker == nullptr || worker->finished();
            });
        },
        std::chrono::seconds(10));
    return ended ? seconds_since(start) * 1000 : -1;
}

std::size_t requests_to(const DemoSite& site, const std::string& server) {
    const std::vector<vx::RecordedRequest> requests = site.requests();
    return static_cast<std::size_t>(std::count_if(
        requests.begin(), requests.end(), [&](const auto& r) { return r.server == server; }));
}

void print_stops(const char* during, const std::vector<double>& ms) {
    const bool all_ended = std::none_of(ms.begin(), ms.end(), [](double m) { return m < 0; });
    std::printf(
        "stop during %s: median %.1f ms, worst %.1f ms over %zu stops%s (test bound 500 ms)\n",
        during, median(ms), *std::max_element(ms.begin(), ms.end()), ms.size(),
        all_ended ? "" : ", SOME WORKER NEVER ENDED");
}

constexpr int kStops = 50;

// Stops that land while a search's requests are under way: `kind` is the list
// page searched, and each stop comes once the catalogue site has been asked
// `requests` times.
void stop_during_searching(const char* during, int tracks, std::chrono::milliseconds delay,
                           int kind, std::size_t requests) {
    DemoSiteOptions options;
    options.tracks_per_page = tracks;
    Bench bench(options);
    LoopWatch watch;
    bench.site.set_delay(delay);
    std::vector<double> ms;
    for (int i = 0; i < kStops; ++i) {
        bench.site.clear_requests();
        bench.search(kind);
        watch.run_until([&] { return requests_to(bench.site, "catalogue") >= requests; },
                        std::chrono::seconds(10));
        ms.push_back(stop_and_time(bench, watch));
    }
    print_stops(during, ms);
}

// While the list page's response is held back.
void stop_during_search() {
    stop_during_searching("a search", 36, std::chrono::milliseconds(100), 1, 1);
}

// After the resolve run has asked for two track pages.
void stop_during_resolve() {
    stop_during_searching("a resolve run", 50, std::chrono::milliseconds(10), 2, 3);
}

// Each stop comes once the second of 20 files of 2 MB has been asked for, so
// it lands in a transfer or between one and the writing of its file.
void stop_during_download() {
    DemoSiteOptions options;
    options.tracks_per_page = 20;
    options.mp3_size = 2 << 20;
    Bench bench(options);
    LoopWatch watch;
    bench.search_and_resolve(3, watch);
    std::vector<double> ms;
    for (int i = 0; i < kStops; ++i) {
        bench.mark_all_ready();
        bench.site.clear_requests();
        bench.click(kDownloadAllButton);
        watch.run_until([&] { return requests_to(bench.site, "media") >= 2; },
                        std::chrono::seconds(10));
        ms.push_back(stop_and_time(bench, watch));
    }
    print_stops("a download", ms);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    for (int round = 1; round <= 3; ++round) {
        search_5000(round);
    }
    for (int round = 1; round <= 3; ++round) {
        resolve_1000(round);
    }
    download_200();
    stop_during_search();
    stop_during_resolve();
    stop_during_download();
    return 0;
}
