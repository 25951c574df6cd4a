// Search while a Download all runs asks first; while only a resolve run goes,
// it goes ahead as it always has.

#include <QMessageBox>
#include <QPushButton>

#include "app/window/dialogs/search_question.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

class SearchQuestionTest : public WindowTest {
  protected:
    QMessageBox* question() {
        return window->findChild<QMessageBox*>(QString::fromLatin1(kSearchQuestionName));
    }
    bool asking() { return question() != nullptr && question()->isVisible(); }
    QAbstractButton* button(const char* text) {
        for (QAbstractButton* found : question()->buttons()) {
            if (found->text() == QString::fromUtf8(text)) {
                return found;
            }
        }
        return nullptr;
    }
    int searches() { return static_cast<int>(requests_to("catalogue").size()); }
};

TEST_F(SearchQuestionTest, AsksBeforeEndingADownloadAllAndDoesWhatTheAnswerSays) {
    start(DemoSiteOptions{.mp3_size = 512 * 1024, .media_pace = 64 * 1024});
    search_index();
    window->show();
    click(kDownloadAllButton);
    const auto run = worker_slots().worker_thread();
    ASSERT_TRUE(window->download_all_running());
    const int searches_before = searches();

    // "取消", and Escape, leave the run and the list as they are.
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "取消");
        click(kSearchButton);
        ASSERT_TRUE(wait_for([&] { return asking(); }, 2s));
        EXPECT_EQ(question()->text(),
                  "正在下载。重新搜索会停止下载，已收到的部分会保留，下次下载时继续。");
        EXPECT_EQ(question()->textFormat(), Qt::PlainText);
        // The program's title, not the run's progress in the window's.
        EXPECT_EQ(question()->windowTitle(),
                  "Vellumix - 320kb音质下载软件永久免费 如失效联系作者！");
        ASSERT_NE(button("停止并搜索"), nullptr);
        ASSERT_NE(button("取消"), nullptr);
        if (by_escape) {
            press(*question(), Qt::Key_Escape);
        } else {
            button("取消")->click();
        }
        ASSERT_TRUE(wait_for([&] { return !asking(); }, 2s));
        keep_running(100ms);
        EXPECT_FALSE(run->finished());
        EXPECT_EQ(searches(), searches_before);
        EXPECT_EQ(window->track_list_model().rowCount(), 36);
    }

    // Enter in the address box asks too; "停止并搜索" ends the run and searches.
    auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(kAddressBox));
    press(*box, Qt::Key_Return);
    ASSERT_TRUE(wait_for([&] { return asking(); }, 2s));
    button("停止并搜索")->click();
    ASSERT_TRUE(wait_ended(run));
    ASSERT_TRUE(wait_for([&] { return searches() > searches_before; }, 5s));
    EXPECT_FALSE(window->download_all_running());
}

TEST_F(SearchQuestionTest, AResolveRunAloneDoesNotAsk) {
    start(DemoSiteOptions{.round_trip = 50ms});
    click(kSearchButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    ASSERT_FALSE(worker_slots().worker_thread()->finished()) << "the resolve run ended too soon";
    const auto first_search = worker_slots().search_thread();
    click(kSearchButton);
    EXPECT_FALSE(asking());
    EXPECT_NE(worker_slots().search_thread(), first_search);
}

}  // namespace
}  // namespace vx::testing_support
