#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "app/core/program_version.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_words.h"

namespace vx::testing_support {
namespace {

struct ControlCase {
    const char* name;
    QRect geometry;
    const char* caption;
};

TEST_F(AppTest, WindowHasItsControlsInPlace) {
    start();
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("Vellumix - 320kb音质下载软件永久免费 如失效联系作者！"));
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(549, 603));

    const ControlCase buttons[] = {
        {kDownloadAllButton, QRect(484, 0, 58, 23), "全部下载"},
        {kStopButton, QRect(436, 0, 46, 23), "停止"},
        {kPauseButton, QRect(389, 0, 46, 23), "暂停"},
        {kSearchButton, QRect(341, 0, 46, 23), "搜索"},
    };
    for (const ControlCase& expected : buttons) {
        const auto* button = window->findChild<QPushButton*>(QString::fromUtf8(expected.name));
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(button->geometry(), expected.geometry) << expected.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption)) << expected.name;
    }
    const auto* label = window->findChild<QLabel*>(QString::fromUtf8(kVersionLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(456, 40, 80, 24));
    EXPECT_EQ(label->text(), "1.0.1");
    const auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(kAddressBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(2, 0, 334, 23));

    const auto* list = window->findChild<QTreeView*>(QString::fromUtf8(kTrackList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry(), QRect(1, 24, 544, 552));
    EXPECT_FALSE(list->rootIsDecorated());
    const char* titles[] = {"舞曲名称", "试听地址", "下载状态", "1"};
    const int widths[] = {230, 210, 100, 50};
    ASSERT_EQ(list->model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(),
                  QString::fromUtf8(titles[column]));
        EXPECT_EQ(list->columnWidth(column), widths[column]);
    }

    // What the workers and the buttons read, kept in the core.
    EXPECT_EQ(window->control_values().address(), list_index_address(site->addresses()));
    EXPECT_EQ(kProgramVersion, "1.0.1");
    EXPECT_EQ(window->control_values().pause_toggle(), PauseToggle::pause);
    EXPECT_EQ(pause_caption(), kCaptionPause);
    EXPECT_EQ(tracks().row_count(), 0);

    // The user's edits reach the core as they are made.
    set_address("http://127.0.0.1:1/Òô");  // 音
    EXPECT_EQ(window->control_values().address(), Text("http://127.0.0.1:1/Òô"));
}

TEST_F(AppTest, ShownWindowMeasures549By603FrameIncluded) {
    start();
    window->show();
    window->fit_outer_size();
    // The fit looks again while a window manager may still be adding its frame.
    keep_running(std::chrono::milliseconds(200));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->frameGeometry().size(), QSize(549, 603));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(50, 50));
    // Without a frame (the offscreen platform) the client area takes it all.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    EXPECT_EQ(window->size(), QSize(549, 603) - frame);
}

TEST_F(AppTest, TrackListOperationsFromAWorkerThreadLandInTheView) {
    start();
    Text missing = "x";
    RowHandle first;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        TrackList& list = tracks();
        first = list.append_row();
        const RowHandle second = list.append_row();
        list.set_cell(first, kNameColumn, "音");
        list.set_state(second, TrackReady{});
        list.set_cell(RowHandle{first.generation, 7}, kNameColumn, "nowhere");
        list.set_cell(first, 9, "no column");
        missing = list.cell(7, kNameColumn);
        finished = true;
    });
    const bool ended = wait_for([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(missing, Text());
    EXPECT_EQ(tracks().row_count(), 2);

    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(tracks().cell(0, kNameColumn), Text("音"));
    EXPECT_EQ(status_text(tracks().state(1)), Text(kStatusReady));
    EXPECT_EQ(tracks().cell(1, kNameColumn), Text());
    // The view hears of the rows within a few tens of milliseconds.
    const QAbstractItemModel& model = window->track_list_model();
    ASSERT_TRUE(wait_for([&] { return model.rowCount() == 2; }, std::chrono::seconds(2)));
    // Names are UTF-8; the other cells are shown from code page 936.
    EXPECT_EQ(model.data(model.index(0, kNameColumn)).toString(), QString::fromUtf8("音"));

    tracks().clear();
    EXPECT_EQ(tracks().row_count(), 0);
    ASSERT_TRUE(wait_for([&] { return model.rowCount() == 0; }, std::chrono::seconds(2)));
}

// A clear and a refill to fewer rows between two batches: until the view
// hears of the new list it shows nothing of it under the old indexes, and
// then it starts over.
TEST_F(AppTest, AClearedListNeverShowsUnderTheOldIndexes) {
    start();
    for (const char* name : {"a", "b", "c"}) {
        tracks().set_cell(tracks().append_row(), kNameColumn, name);
    }
    const QAbstractItemModel& model = window->track_list_model();
    ASSERT_TRUE(wait_for([&] { return model.rowCount() == 3; }, std::chrono::seconds(2)));

    tracks().clear();
    tracks().set_cell(tracks().append_row(), kNameColumn, "new");
    // No event loop has run since: the view has not heard of the new list.
    EXPECT_EQ(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.data(model.index(row, kNameColumn)).toString(), QString()) << row;
    }

    ASSERT_TRUE(wait_for([&] { return model.rowCount() == 1; }, std::chrono::seconds(2)));
    EXPECT_EQ(model.data(model.index(0, kNameColumn)).toString(), QString("new"));
}

}  // namespace
}  // namespace vx::testing_support
