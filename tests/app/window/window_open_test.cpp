// Playing a finished track and opening folders from the window, through a
// stand-in xdg-open first on PATH. A suite of its own: starting a process
// from a program with many threads is more than the thread sanitizer's
// runtime can follow.

#include <stdlib.h>

#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/app/window/window_fixture.h"
#include "tests/support/temp_folder.h"

namespace vx::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in xdg-open first on PATH, noting what it was asked to open.
class OpenTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (const char* path = getenv("PATH")) {
            old_path_ = path;
        }
        setenv("PATH", (bin_.path().string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        WindowTest::TearDown();
    }
    void install_launcher(int exit_code) {
        const fs::path script = bin_.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record().string()
                              << "'\nexit " << exit_code << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    fs::path record() const { return bin_.path() / "given"; }
    std::string given() const {
        std::ifstream in(record(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QMessageBox* failure_box() { return window->findChild<QMessageBox*>(); }

  private:
    testing::TempFolder bin_;
    std::string old_path_;
};

TEST_F(OpenTest, DoubleClickPlaysAFinishedRowOnly) {
    install_launcher(0);
    start();
    search_index();
    select_rows({0});
    menu_action(*window->track_list_menu(), "下载选中的曲目")->trigger();
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    ASSERT_TRUE(wait_for([&] { return tracks().state(0) == TrackState{TrackDone{}}; }));

    const auto& model = window->track_list_model();
    emit list()->doubleClicked(model.index(1, 0));  // not finished: nothing
    emit list()->doubleClicked(model.index(0, 0));
    const std::string expected = (program_dir / track_file(0)).string() + "\n";
    ASSERT_TRUE(wait_for([&] { return !given().empty(); }, 5s));
    keep_running(100ms);
    EXPECT_EQ(given(), expected);

    // The menu offers play and the folder for the finished row alone.
    const auto make_current = [&](int row) {
        list()->selectionModel()->setCurrentIndex(
            model.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    make_current(0);
    auto menu = window->track_list_menu();
    ASSERT_TRUE(menu_action(*menu, "播放")->isEnabled());
    menu_action(*menu, "打开所在文件夹")->trigger();
    ASSERT_TRUE(wait_for([&] { return given() != expected; }, 5s));
    EXPECT_EQ(given(), expected + program_dir.string() + "\n");
    make_current(2);
    menu = window->track_list_menu();
    EXPECT_FALSE(menu_action(*menu, "播放")->isEnabled());
    EXPECT_FALSE(menu_action(*menu, "打开所在文件夹")->isEnabled());
    EXPECT_EQ(failure_box(), nullptr);

    // Enter on the current row plays it, when it is finished.
    const std::string before_enter = given();
    press(*list(), Qt::Key_Return);  // row 2: not finished
    keep_running(200ms);
    EXPECT_EQ(given(), before_enter);
    make_current(0);
    press(*list(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(wait_for([&] { return given() != before_enter; }, 5s));
    keep_running(100ms);
    EXPECT_EQ(given(), before_enter + (program_dir / track_file(0)).string() + "\n");
}

TEST_F(OpenTest, AFailedOpenSaysSoInAMessageBox) {
    install_launcher(3);  // xdg-open: no program for this kind of file
    start();
    menu_action(*window->track_list_menu(), "打开下载文件夹")->trigger();
    ASSERT_TRUE(
        wait_for([&] { return failure_box() != nullptr && failure_box()->isVisible(); }, 5s));
    EXPECT_EQ(failure_box()->text(), QString::fromUtf8("无法打开：没有可用的程序\n") +
                                         QString::fromStdString(program_dir.string()));
    // The folder, like a track's name, is shown as it is, never as markup.
    EXPECT_EQ(failure_box()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace vx::testing_support
