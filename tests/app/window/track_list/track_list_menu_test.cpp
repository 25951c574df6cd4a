#include "app/window/track_list/track_list_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QSet>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "app/core/list/track_name.h"
#include "app/settings/settings_file.h"
#include "app/window/track_list/menu_accelerators.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

QAction* find_action(QMenu& menu, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8(text)) {
            return action;
        }
        if (QMenu* sub = action->menu()) {
            if (QAction* found = find_action(*sub, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

QAction* choice_action(QMenu& menu, const char* submenu, const QString& caption) {
    QAction* title = find_action(menu, submenu);
    if (title == nullptr || title->menu() == nullptr) {
        return nullptr;
    }
    for (QAction* action : title->menu()->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

QAction* count_action(QMenu& menu, const char* submenu, int count) {
    return choice_action(menu, submenu, QString::number(count));
}

QAction* speed_action(QMenu& menu, const char* caption) {
    return choice_action(menu, "限速", QString::fromUtf8(caption));
}

class TrackListMenuTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
        for (const char* address : {"http://m/1.mp3", "http://m/2.mp3", "http://m/3.mp3"}) {
            const RowHandle row = tracks().append_row();
            tracks().set_cell(row, kMp3AddressColumn, address);
        }
        keep_running(std::chrono::milliseconds(60));  // let the view hear of the rows
    }
    QTreeView* list() { return window->findChild<QTreeView*>(QString::fromUtf8(kTrackList)); }
};

TEST_F(TrackListMenuTest, CopiesTheSelectedRowsAddressesOnePerLine) {
    QItemSelectionModel* selection = list()->selectionModel();
    const auto& model = window->track_list_model();
    selection->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const auto menu = window->track_list_menu();
    QAction* copy = find_action(*menu, "复制试听地址");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://m/1.mp3\nhttp://m/3.mp3");
}

// An address holding a control character never reaches the clipboard, even
// when something other than a resolve run wrote it.
TEST_F(TrackListMenuTest, AddressesWithControlCharactersAreLeftOut) {
    tracks().set_cell(row(0), kMp3AddressColumn, "http://m/1.mp3\n rm -rf ~");
    tracks().set_cell(row(1), kMp3AddressColumn,
                      "http://m/2\x9B"
                      "31m.mp3");
    keep_running(std::chrono::milliseconds(60));
    QItemSelectionModel* selection = list()->selectionModel();
    const auto& model = window->track_list_model();
    for (const int index : {0, 1, 2}) {
        selection->select(model.index(index, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const auto menu = window->track_list_menu();
    QAction* copy = find_action(*menu, "复制试听地址");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://m/3.mp3");
}

// The list was cleared and filled again before the view heard of it: the
// selection named rows of the old list, and they are dropped.
TEST_F(TrackListMenuTest, ASelectionOfAClearedListCopiesNothing) {
    QItemSelectionModel* selection = list()->selectionModel();
    const auto& model = window->track_list_model();
    selection->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tracks().clear();
    tracks().set_cell(tracks().append_row(), kMp3AddressColumn, "http://m/new.mp3");
    tracks().append_row();

    const auto menu = window->track_list_menu();
    QAction* copy = find_action(*menu, "复制试听地址");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(TrackListMenuTest, NothingToCopyWithoutASelection) {
    const auto menu = window->track_list_menu();
    QAction* copy = find_action(*menu, "复制试听地址");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(TrackListMenuTest, OpensTheDownloadFolder) {
    std::vector<QUrl> opened;
    window->set_url_opener([&](const QUrl& url) { opened.push_back(url); });
    const auto menu = window->track_list_menu();
    QAction* open = find_action(*menu, "打开下载文件夹");
    ASSERT_NE(open, nullptr);
    open->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), program_dir.string());
}

TEST_F(TrackListMenuTest, CountChoicesAreWrittenAndShownChecked) {
    auto menu = window->track_list_menu();
    EXPECT_TRUE(count_action(*menu, "同时下载", 1)->isChecked());
    EXPECT_EQ(count_action(*menu, "同时下载", 4), nullptr);  // 1 / 2 / 3 / 5 / 8 only
    EXPECT_EQ(count_action(*menu, "同时解析", 3), nullptr);  // 1 / 2 / 4 / 8 only
    count_action(*menu, "同时下载", 3)->trigger();
    count_action(*menu, "同时解析", 8)->trigger();

    EXPECT_EQ(read_settings().transfers.parallel_downloads, 3);
    EXPECT_EQ(read_settings().transfers.parallel_resolves, 8);
    menu = window->track_list_menu();
    EXPECT_TRUE(count_action(*menu, "同时下载", 3)->isChecked());
    EXPECT_FALSE(count_action(*menu, "同时下载", 1)->isChecked());
    EXPECT_TRUE(count_action(*menu, "同时解析", 8)->isChecked());
}

}  // namespace
}  // namespace vx::testing_support

namespace vx::testing_support {
namespace {

TEST_F(TrackListMenuTest, ConnectionsPerFileAreWrittenAndShownChecked) {
    auto menu = window->track_list_menu();
    EXPECT_TRUE(count_action(*menu, "每个文件连接数", 1)->isChecked());
    EXPECT_EQ(count_action(*menu, "每个文件连接数", 3), nullptr);  // 1 / 2 / 4 / 8 only
    count_action(*menu, "每个文件连接数", 4)->trigger();
    EXPECT_EQ(read_settings().transfers.connections_per_file, 4);
    menu = window->track_list_menu();
    EXPECT_TRUE(count_action(*menu, "每个文件连接数", 4)->isChecked());
    EXPECT_FALSE(count_action(*menu, "每个文件连接数", 1)->isChecked());
}

// A limit holds at once for the window's shared budget, and is written.
TEST_F(TrackListMenuTest, ASpeedLimitChoiceIsWrittenAndHoldsAtOnce) {
    auto menu = window->track_list_menu();
    ASSERT_NE(speed_action(*menu, "不限"), nullptr);
    EXPECT_TRUE(speed_action(*menu, "不限")->isChecked());
    for (const char* caption : {"256 KB/s", "512 KB/s", "2 MB/s", "5 MB/s"}) {
        EXPECT_NE(speed_action(*menu, caption), nullptr) << caption;
    }
    EXPECT_EQ(window->speed_limit().limit(), 0u);

    speed_action(*menu, "1 MB/s")->trigger();
    EXPECT_EQ(window->speed_limit().limit(), 1024u * 1024u);
    EXPECT_EQ(read_settings().transfers.max_download_kbps, 1024u);
    menu = window->track_list_menu();
    EXPECT_TRUE(speed_action(*menu, "1 MB/s")->isChecked());
    EXPECT_FALSE(speed_action(*menu, "不限")->isChecked());

    speed_action(*menu, "不限")->trigger();
    EXPECT_EQ(window->speed_limit().limit(), 0u);
    EXPECT_EQ(read_settings().transfers.max_download_kbps, 0u);
}

// The switch is written, shown, and followed from the next Search on.
TEST_F(TrackListMenuTest, AllPagesIsWrittenShownAndFollowedByTheNextSearch) {
    auto menu = window->track_list_menu();
    QAction* all_pages = find_action(*menu, "读取全部分页");
    ASSERT_NE(all_pages, nullptr);
    EXPECT_TRUE(all_pages->isCheckable());
    EXPECT_FALSE(all_pages->isChecked());
    all_pages->trigger();
    EXPECT_TRUE(read_settings().all_pages);
    menu = window->track_list_menu();
    EXPECT_TRUE(find_action(*menu, "读取全部分页")->isChecked());

    set_address(site->list_page_address(5));
    click(kSearchButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    EXPECT_EQ(tracks().row_count(), 9 * 36);

    find_action(*menu, "读取全部分页")->trigger();
    EXPECT_FALSE(read_settings().all_pages);
    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    click(kSearchButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    EXPECT_EQ(tracks().row_count(), 36);
}

// Once switched on, each Download all that ends writes the list's playlist,
// even one that found nothing left to fetch.
TEST_F(TrackListMenuTest, PlaylistIsWrittenAfterEachDownloadAllOnceSwitchedOn) {
    const auto menu = window->track_list_menu();
    QAction* playlist = find_action(*menu, "保存播放列表");
    ASSERT_NE(playlist, nullptr);
    EXPECT_TRUE(playlist->isCheckable());
    EXPECT_FALSE(playlist->isChecked());
    const std::filesystem::path file = program_dir / "舞曲列表 - 舞曲网.m3u8";
    search_and_resolve(site->list_page_address(5));
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), std::chrono::seconds(30)));
    keep_running(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(file));

    playlist->trigger();
    EXPECT_TRUE(read_settings().playlist);
    EXPECT_TRUE(find_action(*window->track_list_menu(), "保存播放列表")->isChecked());
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), std::chrono::seconds(30)));
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(file); }));
    const std::string text = file_content(file.filename().string());
    const std::string first = track_name_from_page(site->tracks(5)[0].name);
    EXPECT_TRUE(text.starts_with("#EXTM3U\n#EXTINF:0," + first + "\n" + first + ".mp3\n")) << text;
    std::size_t entries = 0;
    for (std::size_t at = text.find("#EXTINF:"); at != std::string::npos;
         at = text.find("#EXTINF:", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, site->tracks(5).size());
}

}  // namespace
}  // namespace vx::testing_support

namespace vx::testing_support {
namespace {

// Each item and submenu of the menu as it opens has a letter of its own, so
// the menu works from the keyboard; the folder item keeps its note after the
// letter.
TEST_F(TrackListMenuTest, EveryItemHasAnAcceleratorOfItsOwn) {
    const auto menu = window->track_list_menu();
    add_accelerators(*menu);
    QSet<int> letters;
    int items = 0;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        ++items;
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        ASSERT_FALSE(mnemonic.isEmpty()) << action->text().toStdString();
        EXPECT_FALSE(letters.contains(mnemonic[0].key())) << action->text().toStdString();
        letters.insert(mnemonic[0].key());
    }
    EXPECT_EQ(letters.size(), items);
    const QList<QAction*> actions = menu->actions();
    const auto has_item = [&](const char* start) {
        return std::any_of(actions.begin(), actions.end(), [start](const QAction* action) {
            return action->text().startsWith(QString::fromUtf8(start));
        });
    };
    EXPECT_TRUE(has_item("播放(&P)"));
    EXPECT_TRUE(has_item("复制试听地址(&C)"));
    EXPECT_TRUE(has_item("从文件夹导入…(&I)"));
    EXPECT_TRUE(has_item("更改下载文件夹…(&H)（当前："));
}

// Items in Latin letters, as a translation gives them, mark a letter of
// their own words, the next free one where the first is taken; words of
// other letters keep theirs in brackets.
TEST(MenuAccelerators, LatinWordsMarkTheirOwnLetters) {
    QMenu menu;
    for (const char* text : {"Play", "Proxy...", "Site...", "Skip", "P", "播放"}) {
        menu.addAction(QString::fromUtf8(text));
    }
    add_accelerators(menu);
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"&Play", "P&roxy...", "&Site...", "S&kip", "P(&A)",
                                  QString::fromUtf8("播放(&B)")}));
}

// The language item shows the settings' choice and writes a new one, for the
// next start.
TEST_F(TrackListMenuTest, LanguageIsWrittenForTheNextStart) {
    auto menu = window->track_list_menu();
    const QList<QAction*> actions = menu->actions();
    const auto item = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->menu() != nullptr &&
               action->text().startsWith(QString::fromUtf8("语言（下次启动时生效）"));
    });
    ASSERT_NE(item, actions.end());
    const QList<QAction*> languages = (*item)->menu()->actions();
    ASSERT_EQ(languages.size(), 3);
    EXPECT_TRUE(languages[0]->isChecked());  // Chinese by default
    EXPECT_EQ(languages[1]->text(), QStringLiteral("English"));
    languages[1]->trigger();
    EXPECT_EQ(read_settings().language, std::optional<std::string>("en"));
    languages[2]->trigger();
    EXPECT_EQ(read_settings().language, std::optional<std::string>("system"));
    menu = window->track_list_menu();
    const QList<QAction*> again = menu->actions();
    const auto reopened = std::find_if(again.begin(), again.end(), [](const QAction* action) {
        return action->menu() != nullptr && action->text().startsWith(QString::fromUtf8("语言"));
    });
    ASSERT_NE(reopened, again.end());
    EXPECT_TRUE((*reopened)->menu()->actions()[2]->isChecked());
    EXPECT_FALSE((*reopened)->menu()->actions()[0]->isChecked());
}

// The tag switch is written and shown; the next Download all reads it.
TEST_F(TrackListMenuTest, FixTagsIsWrittenAndShown) {
    auto menu = window->track_list_menu();
    QAction* fix_tags = find_action(*menu, "修正标签编码");
    ASSERT_NE(fix_tags, nullptr);
    EXPECT_TRUE(fix_tags->isCheckable());
    EXPECT_FALSE(fix_tags->isChecked());
    fix_tags->trigger();
    EXPECT_TRUE(read_settings().fix_tags);
    menu = window->track_list_menu();
    EXPECT_TRUE(find_action(*menu, "修正标签编码")->isChecked());
    find_action(*menu, "修正标签编码")->trigger();
    EXPECT_FALSE(read_settings().fix_tags);
}

}  // namespace
}  // namespace vx::testing_support
