// What the window does beyond its start: the empty list's line, the keyboard,
// growing, tooltips, Download selected, the download folder.

#include <QClipboard>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/settings_file.h"
#include "tests/app/window/window_fixture.h"
#include "tests/support/temp_folder.h"

namespace vx::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(WindowTest, TheEmptyListSaysWhatTheLastSearchCameTo) {
    start();
    EXPECT_EQ(hint(), "按「搜索」列出曲目");

    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // gives the address to search
        const char* line;
    };
    const Case cases[] = {
        {"refused", [] { return std::string("http://127.0.0.1:1/DJlist/index.htm"); },
         "无法连接 127.0.0.1（连接被拒绝）"},
        {"404",
         [&] {
             site->set_fault("/DJlist/index.htm", Fault::not_found);
             return list_index_address(site->addresses()).str();
         },
         "列表页返回 HTTP 404"},
        {"no table",
         [&] {
             site->put_page("/plain.htm", Bytes("<html><body>nothing here</body></html>"));
             return site->addresses().catalogue_base.str() + "/plain.htm";
         },
         "列表页里没有找到曲目"},
    };
    for (const Case& c : cases) {
        set_address(Text(c.prepare()));
        click(kSearchButton);
        ASSERT_TRUE(wait_ended(worker_slots().search_thread())) << c.name;
        ASSERT_TRUE(wait_for([&] { return hint() == QString::fromUtf8(c.line); }, 2s))
            << c.name << ": " << hint().toStdString();
        EXPECT_EQ(window->track_list_model().rowCount(), 0) << c.name;
    }

    // While the page is on its way, it says so; a stopped search goes back to the start's line.
    site->set_fault("/DJlist/index.htm", Fault::hang);
    set_address(list_index_address(site->addresses()));
    click(kSearchButton);
    EXPECT_TRUE(wait_for([&] { return hint() == "正在读取列表页…"; }, 2s)) << hint().toStdString();
    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    EXPECT_TRUE(wait_for([&] { return hint() == "按「搜索」列出曲目"; }, 2s))
        << hint().toStdString();

    // A search that finds tracks leaves no line to show.
    site->set_fault("/DJlist/index.htm", Fault::none);
    search_index();
    EXPECT_TRUE(wait_for([&] { return hint().isEmpty(); }, 2s));
}

TEST_F(WindowTest, EnterInTheAddressBoxSearches) {
    start();
    auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(kAddressBox));
    ASSERT_NE(box, nullptr);
    press(*box, Qt::Key_Return);
    ASSERT_NE(worker_slots().search_thread(), nullptr);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    EXPECT_EQ(tracks().row_count(), 36);
}

TEST_F(WindowTest, TabRunsLeftToRight) {
    start();
    // The chain Tab follows: widgets that take focus by Tab, in order, from the address box.
    std::vector<QString> order;
    QWidget* next = control(kAddressBox);
    do {
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled()) {
            order.push_back(next->objectName());
        }
        next = next->nextInFocusChain();
    } while (next != control(kAddressBox) && order.size() < 20);
    const std::vector<QString> expected = {
        QString::fromUtf8(kAddressBox),        QString::fromUtf8(kSearchButton),
        QString::fromUtf8(kPauseButton),       QString::fromUtf8(kStopButton),
        QString::fromUtf8(kDownloadAllButton), QString::fromUtf8(kTrackList)};
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<QString>(order.begin(), order.begin() + 6), expected);
}

TEST_F(WindowTest, StartsAtItsSizeAndGetsNoSmaller) {
    start();
    window->show();
    window->fit_outer_size();
    keep_running(100ms);
    EXPECT_EQ(window->frameGeometry(), QRect(50, 50, 549, 603));
    const QSize start_size = window->size();
    EXPECT_EQ(window->minimumSize(), start_size);
    window->resize(300, 200);
    keep_running(50ms);
    EXPECT_EQ(window->size(), start_size);
    EXPECT_EQ(control(kDownloadAllButton)->geometry(), QRect(484, 0, 58, 23));
}

TEST_F(WindowTest, AGrownWindowKeepsTheButtonsAtItsTopRight) {
    start();
    window->show();
    window->fit_outer_size();
    keep_running(50ms);
    const int start_width = window->width();
    const int start_height = window->height();
    const int widths[] = {list()->columnWidth(0), list()->columnWidth(1), list()->columnWidth(2),
                          list()->columnWidth(3)};

    // The widest status a download shows, cut off at the start size.
    const RowHandle downloading = tracks().append_row();
    tracks().set_state(
        downloading,
        TrackDownloading{.received = 100, .total = 100, .bytes_per_second = 10.0 * 1024 * 1024});
    ASSERT_TRUE(wait_for([&] { return window->track_list_model().rowCount() == 1; }));
    const QModelIndex widest_status = window->track_list_model().index(0, kStatusColumn);
    ASSERT_EQ(widest_status.data().toString(), "下载中 100% 10.0 MB/s");
    EXPECT_NE(list()->tooltip_for(widest_status), QString());

    window->resize(start_width + 300, start_height + 100);
    keep_running(50ms);
    struct Place {
        const char* name;
        QRect at;
    };
    const Place grown[] = {
        {kDownloadAllButton, QRect(484 + 300, 0, 58, 23)},
        {kStopButton, QRect(436 + 300, 0, 46, 23)},
        {kPauseButton, QRect(389 + 300, 0, 46, 23)},
        {kSearchButton, QRect(341 + 300, 0, 46, 23)},
        {kVersionLabel, QRect(456 + 300, 40, 80, 24)},
        {kAddressBox, QRect(2, 0, 334 + 300, 23)},
        {kTrackList, QRect(1, 24, 544 + 300, 552 + 100)},
    };
    for (const Place& place : grown) {
        EXPECT_EQ(control(place.name)->geometry(), place.at) << place.name;
    }
    // The status column takes what a download's status needs to show whole,
    // speed and all; the name column takes the rest; the others keep theirs.
    const int status_growth = list()->columnWidth(2) - widths[2];
    EXPECT_GT(status_growth, 0);
    EXPECT_LT(status_growth, 300);
    EXPECT_EQ(list()->columnWidth(0), widths[0] + 300 - status_growth);
    for (const int column : {1, 3}) {
        EXPECT_EQ(list()->columnWidth(column), widths[column]) << column;
    }
    EXPECT_EQ(list()->tooltip_for(widest_status), QString()) << "still cut off";

    // Maximised, every button is in view, as far from the right edge as at the start.
    window->showMaximized();
    keep_running(100ms);
    for (const Place& place : grown) {
        const QRect at = control(place.name)->geometry();
        EXPECT_TRUE(window->rect().contains(at)) << place.name;
        EXPECT_EQ(window->width() - at.right(), start_width - (place.at.right() - 300))
            << place.name;
    }
    EXPECT_EQ(list()->tooltip_for(widest_status), QString()) << "cut off when maximised";
    EXPECT_EQ(list()->columnWidth(2), widths[2] + status_growth);
    window->showNormal();
    window->resize(start_width, start_height);
    keep_running(50ms);
    EXPECT_EQ(control(kDownloadAllButton)->geometry(), QRect(484, 0, 58, 23));
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list()->columnWidth(column), widths[column]) << column;
    }
}

TEST_F(WindowTest, CtrlASelectsEveryRowAndCtrlCCopiesTheirAddresses) {
    start();
    // The middle row's page named no track: its address is the media
    // server's base and ".mp3", which is no track's and is not copied.
    for (const Text& address :
         {Text("http://m/1.mp3"), site->addresses().media_base + ".mp3", Text("http://m/2.mp3")}) {
        tracks().set_cell(tracks().append_row(), kMp3AddressColumn, address);
    }
    ASSERT_TRUE(wait_for([&] { return window->track_list_model().rowCount() == 3; }));
    press(*list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 3);
    QGuiApplication::clipboard()->clear();
    press(*list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://m/1.mp3\nhttp://m/2.mp3");
}

TEST_F(WindowTest, ACutOffNameOrAddressShowsItsWholeText) {
    start();
    const std::string long_name(200, 'n');
    const RowHandle row = tracks().append_row();
    tracks().set_cell(row, kNameColumn, Text(long_name));
    tracks().set_cell(row, kMp3AddressColumn, "http://m/1.mp3");
    tracks().set_state(
        row, TrackFailed{.failure = failure_of(FailureKind::http_status, {.http_status = 404})});
    ASSERT_TRUE(wait_for([&] { return window->track_list_model().rowCount() == 1; }));
    const auto& model = window->track_list_model();
    EXPECT_EQ(list()->tooltip_for(model.index(0, kNameColumn)).toStdString(), long_name);
    EXPECT_EQ(list()->tooltip_for(model.index(0, kMp3AddressColumn)), QString());  // fits
    EXPECT_EQ(list()->tooltip_for(model.index(0, kStatusColumn)), "服务器拒绝：HTTP 404");

    // A download's status with its speed does not fit its column at start.
    tracks().set_state(row,
                       TrackDownloading{.received = 37, .total = 100, .bytes_per_second = 1.3e6});
    ASSERT_TRUE(
        wait_for([&] { return !list()->tooltip_for(model.index(0, kStatusColumn)).isEmpty(); }));
    EXPECT_EQ(list()->tooltip_for(model.index(0, kStatusColumn)),
              model.index(0, kStatusColumn).data(Qt::DisplayRole).toString());
}

TEST_F(WindowTest, DownloadSelectedFetchesOnlyTheSelectedRows) {
    start();
    search_index();
    select_rows({3, 1});
    const auto menu = window->track_list_menu();
    QAction* download = menu_action(*menu, "下载选中的曲目");
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->isEnabled());
    download->trigger();
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_EQ(track_files(), (std::set<std::string>{track_file(1), track_file(3)}));
    EXPECT_EQ(requests_to("media").size(), 2u);
    EXPECT_EQ(tracks().state(0), TrackState{TrackReady{}});
    EXPECT_EQ(tracks().state(1), TrackState{TrackDone{}});
}

TEST_F(WindowTest, TracksLandInTheChosenFolderAndTheCurrentFolderStays) {
    testing::TempFolder chosen;
    start();
    const fs::path current = fs::current_path();
    EXPECT_EQ(window->download_folder(), program_dir);
    window->set_folder_chooser([&](const fs::path& now) -> std::optional<fs::path> {
        EXPECT_EQ(now, program_dir);
        return chosen.path();
    });
    std::vector<fs::path> changes;  // what the single-window check is told
    window->on_download_folder_changed([&](const fs::path& folder) -> std::optional<Text> {
        changes.push_back(folder);
        return std::nullopt;
    });
    const auto menu = window->track_list_menu();
    QAction* choose = menu_action(*menu, "更改下载文件夹…");
    ASSERT_NE(choose, nullptr);
    // The item and Download all's tooltip name the folder in use.
    const auto named = [](const fs::path& folder) {
        return QString::fromStdString(folder.string());
    };
    EXPECT_EQ(choose->text(), "更改下载文件夹…（当前：" + named(program_dir) + "）");
    const QWidget* download_all = control(kDownloadAllButton);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(download_all->toolTip()).toPlainText(),
              "下载到：" + named(program_dir));
    choose->trigger();
    EXPECT_EQ(QTextDocumentFragment::fromHtml(download_all->toolTip()).toPlainText(),
              "下载到：" + named(chosen.path()));
    EXPECT_EQ(menu_action(*window->track_list_menu(), "更改下载文件夹…")->text(),
              "更改下载文件夹…（当前：" + named(chosen.path()) + "）");
    EXPECT_EQ(read_settings().download_folder, chosen.path());
    EXPECT_EQ(window->download_folder(), chosen.path());
    EXPECT_EQ(changes, std::vector<fs::path>{chosen.path()});
    // The same folder again is no change.
    window->set_folder_chooser([&](const fs::path&) { return std::optional(chosen.path()); });
    menu_action(*window->track_list_menu(), "更改下载文件夹…")->trigger();
    EXPECT_EQ(changes.size(), 1u);
    // A folder another program holds is not taken: the folder stays.
    testing::TempFolder held;
    window->set_folder_chooser([&](const fs::path&) { return std::optional(held.path()); });
    window->on_download_folder_changed(
        [](const fs::path&) -> std::optional<Text> { return Text("held"); });
    menu_action(*window->track_list_menu(), "更改下载文件夹…")->trigger();
    EXPECT_EQ(read_settings().download_folder, chosen.path());
    EXPECT_EQ(window->download_folder(), chosen.path());

    search_index();
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_TRUE(track_files().empty());
    EXPECT_TRUE(fs::is_regular_file(chosen.path() / track_file(0)));
    EXPECT_TRUE(fs::is_regular_file(chosen.path() / track_file(35)));
    EXPECT_EQ(fs::current_path(), current);
}

TEST_F(WindowTest, ARunningDownloadAllFinishesInTheFolderItStartedWith) {
    testing::TempFolder chosen;
    start();
    search_index();
    site->set_delay(20ms);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return requests_to("media").size() >= 1; }));
    window->set_folder_chooser([&](const fs::path&) { return std::optional(chosen.path()); });
    menu_action(*window->track_list_menu(), "更改下载文件夹…")->trigger();
    site->set_delay(0ms);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_EQ(track_files().size(), 36u);
    EXPECT_TRUE(fs::is_empty(chosen.path()));
}

}  // namespace
}  // namespace vx::testing_support
