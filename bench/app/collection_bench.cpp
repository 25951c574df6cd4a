// The collection at the size a collector reaches: 100,000 tracks known, a
// search of 5,000 rows marked, the list's states kept while they change, and
// the 5,000-row list brought back at start. Prints its figures; run with
// QT_QPA_PLATFORM=offscreen.

#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"
#include "app/settings/settings_file.h"
#include "app/window/control_names.h"
#include "app/window/main_window.h"
#include "demo/demo_site.h"
#include "text/codepage.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kKnownTracks = 100'000;
constexpr int kListRows = 5'000;
constexpr int kNewRows = 100;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The thread's own CPU time: what part of a gap it spent working rather
// than waiting for a CPU that other threads and programs held.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The largest pause between two turns of the window's event loop, measured
// by a timer that wants to run every millisecond.
class GapMeter {
  public:
    GapMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double cpu = thread_cpu_ms();
            if (ms_between(last_, now) > largest_) {
                largest_ = ms_between(last_, now);
                largest_worked_ = cpu - last_cpu_;
            }
            last_ = now;
            last_cpu_ = cpu;
        });
        timer_.start(1);
    }
    void restart() {
        last_ = Clock::now();
        last_cpu_ = thread_cpu_ms();
        largest_ = 0;
        largest_worked_ = 0;
    }
    double largest() const { return largest_; }
    // The window's thread's own work during the largest gap.
    double largest_worked() const { return largest_worked_; }

  private:
    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    double last_cpu_ = thread_cpu_ms();
    double largest_ = 0;
    double largest_worked_ = 0;
};

// Runs the event loop until `done` holds (asked every millisecond) or 60 s pass.
bool run_until(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Lets a window that was just shown paint itself once, so that its first
// paint is not counted as the search's.
void settle(const QWidget& window) {
    const auto started = Clock::now();
    run_until([&] { return window.isVisible() && ms_between(started, Clock::now()) > 300; });
}

// The states of all rows change ten times over two seconds, as a busy
// Download all would change them, while `gaps` watches the window's thread.
void change_all_states(TrackList& tracks, GapMeter& gaps) {
    gaps.restart();
    std::atomic<bool> changing{true};
    std::thread changer([&] {
        for (int round = 1; round <= 10; ++round) {
            for (int index = 0; index < tracks.row_count(); ++index) {
                tracks.set_state(
                    RowHandle{tracks.generation(), index},
                    TrackDownloading{.received = static_cast<std::uint64_t>(round), .total = 10});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        changing = false;
    });
    run_until([&] { return !changing; });
    changer.join();
}

int marked_rows(const TrackList& tracks) {
    int marked = 0;
    for (int index = 0; index < tracks.row_count(); ++index) {
        marked += tracks.marked(RowHandle{tracks.generation(), index}) ? 1 : 0;
    }
    return marked;
}

}  // namespace

int main(int argc, char** argv) {
    char data_pattern[] = "/tmp/vx-collection-bench-XXXXXX";
    if (mkdtemp(data_pattern) == nullptr) {
        return 1;
    }
    const fs::path data(data_pattern);
    fs::create_directories(data / "config");
    fs::create_directories(data / "tracks");
    setenv("XDG_CONFIG_HOME", (data / "config").c_str(), 1);
    const fs::path file = data / "vellumix" / "collection.sqlite3";
    QApplication application(argc, argv);

    DemoSiteOptions options;
    options.tracks_per_page = kListRows;
    const DemoSite site(options);
    const Text list = list_index_address(site.addresses());

    // 100,000 tracks of other lists, and this list's first visit when it
    // held all but its last 100 tracks; half of the tracks of this list and
    // of another were saved before.
    {
        const auto started = Clock::now();
        OpenedCollection opened = open_collection_file(file, 0);
        CollectionStore store(std::move(opened.db));
        for (int first = 0; first < kKnownTracks; first += 1000) {
            std::vector<SeenTrack> seen;
            for (int index = first; index < first + 1000; ++index) {
                seen.push_back({"http://other.example/play/" + std::to_string(index) + ".htm",
                                "track " + std::to_string(index)});
            }
            store.record_visit("http://other.example/list/" + std::to_string(first / 1000), seen,
                               1);
        }
        std::vector<SeenTrack> seen;
        for (int index = 0; index < kListRows - kNewRows; ++index) {
            seen.push_back(
                {track_identity(site.addresses().catalogue_base.view(),
                                site.tracks(5)[static_cast<std::size_t>(index)].link.view()),
                 "name"});
        }
        store.record_visit(list.view(), seen, 1);
        // Every second track of each list was saved before.
        const auto save = [&store](const std::string& identity, int number) {
            store.record_save(
                {.identity = identity,
                 .name = "name",
                 .folder = "/home/user/Music/Vellumix",
                 .file_name = "track " + std::to_string(number) + ".mp3",
                 .size = 6'000'000,
                 .validator = "etag:\"5f2a-6000000\"",
                 .saved_at = 1,
                 .mp3_address = "http://media.example/" + std::to_string(number) + ".mp3"});
        };
        for (std::size_t index = 0; index < seen.size(); index += 2) {
            save(seen[index].identity, static_cast<int>(index));
        }
        // The SQL of one visit of another 5,000-row list, whose tracks lie
        // scattered among the others.
        std::vector<SeenTrack> other;
        std::vector<std::string> identities;
        for (int index = 0; index < kListRows; ++index) {
            other.push_back(
                {"http://other.example/play/" + std::to_string(index * 7) + ".htm", "x"});
            identities.push_back(other.back().identity);
            if (index % 2 == 0) {
                save(identities.back(), index * 7);
            }
        }
        const auto visit_started = Clock::now();
        store.record_visit("http://other.example/list/0", other, 2);
        const auto saves_started = Clock::now();
        store.saves_of(identities);
        std::printf(
            "a 5,000-row visit's SQL (2,500 saved before), its marks and earlier saves with it: "
            "%.1f ms; the earlier saves alone (as at start) %.1f ms\n",
            ms_between(visit_started, saves_started), ms_between(saves_started, Clock::now()));
        std::printf("collection filled: %d tracks in %.0f ms\n",
                    kKnownTracks + kListRows - kNewRows, ms_between(started, Clock::now()));
    }

    GapMeter gaps;
    // The same search in a window without a collection, for comparison: the
    // view's own work on 5,000 new rows.
    {
        MainWindow plain(site.addresses(), data / "tracks", read_settings());
        plain.show();
        settle(plain);
        gaps.restart();
        const auto started = Clock::now();
        plain.findChild<QPushButton*>(QString::fromUtf8(control_names::kSearchButton))->click();
        run_until([&] {
            return plain.track_list_model().rowCount() == kListRows &&
                   ms_between(started, Clock::now()) > 200;
        });
        std::printf(
            "the same search without a collection: largest gap on the window's thread "
            "%.1f ms (its own work in it %.1f ms)\n",
            gaps.largest(), gaps.largest_worked());
        plain.shut_down_workers(std::chrono::seconds(5));
        change_all_states(plain.track_list(), gaps);
        std::printf(
            "the same states changed without a collection: largest gap on the window's thread "
            "%.1f ms (its own work in it %.1f ms)\n",
            gaps.largest(), gaps.largest_worked());
    }
    auto window =
        std::make_unique<MainWindow>(site.addresses(), data / "tracks", read_settings(), file);
    window->show();
    settle(*window);

    // The search: the rows' arrival in the list, seen from another thread as
    // the page is read; and, on the window's thread, the moment the view is
    // told of all rows with the new tracks' marks (their last row is marked
    // last).
    const TrackList& tracks = window->track_list();
    const TrackListModel& model = window->track_list_model();
    const int last_row = kListRows - 1;
    std::atomic<bool> watching{true};
    std::atomic<std::int64_t> rows_in_ns{0};
    std::int64_t rows_shown_ns = 0;
    std::int64_t marks_shown_ns = 0;
    const auto clicked = Clock::now();
    const auto told = [&](int last_told) {
        const std::int64_t since = (Clock::now() - clicked).count();
        if (model.rowCount() != kListRows || last_told < last_row) {
            return;
        }
        if (rows_shown_ns == 0) {
            rows_shown_ns = since;
        }
        if (marks_shown_ns == 0 && tracks.marked(RowHandle{tracks.generation(), last_row})) {
            marks_shown_ns = since;
        }
    };
    const QMetaObject::Connection inserted =
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int, int last) { told(last); });
    // A list cleared and filled between two looks comes to the view whole.
    const QMetaObject::Connection reset = QObject::connect(&model, &QAbstractItemModel::modelReset,
                                                           [&] { told(model.rowCount() - 1); });
    const QMetaObject::Connection changed = QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex&, const QModelIndex& bottom_right) { told(bottom_right.row()); });
    std::thread watcher([&] {
        while (watching && rows_in_ns == 0) {
            if (tracks.row_count() == kListRows) {
                rows_in_ns = (Clock::now() - clicked).count();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    gaps.restart();
    window->findChild<QPushButton*>(QString::fromUtf8(control_names::kSearchButton))->click();
    const bool marks_came = run_until([&] { return marks_shown_ns != 0; });
    const double search_gap = gaps.largest();
    const double search_gap_worked = gaps.largest_worked();
    watching = false;
    watcher.join();
    QObject::disconnect(inserted);
    QObject::disconnect(changed);
    QObject::disconnect(reset);
    const int marked = marked_rows(tracks);
    std::printf("search of %d rows, %d new, with %d tracks known:\n", kListRows, kNewRows,
                kKnownTracks);
    std::printf("  rows in the list    %.1f ms after the click\n", rows_in_ns / 1e6);
    std::printf("  rows in the view    %.1f ms after the click\n", rows_shown_ns / 1e6);
    std::printf(
        "  marks in the view   %.1f ms after the click, %.1f ms after the rows' arrival "
        "(goal 100)%s\n",
        marks_shown_ns / 1e6, (marks_shown_ns - rows_in_ns) / 1e6,
        marks_came ? "" : " NOT REACHED");
    if (marked != kNewRows) {
        std::printf("  WRONG: %d rows marked, %d expected\n", marked, kNewRows);
    }
    int saved_before = 0;
    for (int index = 0; index < tracks.row_count(); ++index) {
        const std::optional<TrackRow> row = tracks.row(index);
        saved_before += row && row->memory.earlier_save ? 1 : 0;
    }
    if (saved_before != (kListRows - kNewRows) / 2) {
        std::printf("  WRONG: %d rows saved before, %d expected\n", saved_before,
                    (kListRows - kNewRows) / 2);
    }
    std::printf(
        "  largest gap on the window's thread %.1f ms (goal 10; its own work in it %.1f ms)\n",
        search_gap, search_gap_worked);
    window->findChild<QPushButton*>(QString::fromUtf8(control_names::kStopButton))->click();
    window->shut_down_workers(std::chrono::seconds(5));

    // The keeper writes the changed states on its own thread.
    change_all_states(window->track_list(), gaps);
    const auto flush_started = Clock::now();
    window->collection()->flush();
    std::printf(
        "5,000 rows' states changed 10 times in 2 s: largest gap on the window's thread "
        "%.1f ms (its own work in it %.1f ms); the last changes written %.1f ms after\n",
        gaps.largest(), gaps.largest_worked(), ms_between(flush_started, Clock::now()));
    window.reset();

    // The next start: the 5,000 rows back in the list, and in the view.
    const auto opened = Clock::now();
    window = std::make_unique<MainWindow>(site.addresses(), data / "tracks", read_settings(), file);
    const MainWindow& shown = *window;
    const bool restored =
        run_until([&] { return shown.track_list_model().rowCount() == kListRows; });
    std::printf(
        "restoring the %d-row list: %.1f ms from the window's making to the view (goal "
        "200)%s\n",
        kListRows, ms_between(opened, Clock::now()), restored ? "" : " NOT REACHED");
    window.reset();
    std::error_code ignored;
    fs::remove_all(data, ignored);
    return 0;
}
