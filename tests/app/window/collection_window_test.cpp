// The window with a collection on a temporary folder: the last list back at
// start, stopped rows, new marks over visits, tracks saved before (passed
// over or not), a folder imported, each row's own folder, and what the hint
// says of the file.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_schema.h"
#include "app/collection/collection_store.h"
#include "app/core/list/finished_track_file.h"
#include "app/words/collection_words.h"
#include "app/words/track_status.h"
#include "app/words/transfer_text.h"
#include "tests/app/window/window_fixture.h"
#include "tests/support/mp3_body.h"
#include "text/codepage.h"

namespace vx::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

std::string file_text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CollectionWindowTest : public WindowTest {
  protected:
    fs::path collection_file() const { return data_.path() / "vellumix" / "collection.sqlite3"; }

    // The site first, so that the collection can be written before the window opens.
    void start_site(DemoSiteOptions options = {}) { site = std::make_unique<DemoSite>(options); }
    void open_window() {
        window = std::make_unique<MainWindow>(site->addresses(), program_dir, read_settings(),
                                              collection_file());
    }
    // The window closed and opened again on the same site and collection.
    void reopen() {
        window.reset();
        open_window();
    }
    // The collection as another program sees it.
    CollectionStore other_program() {
        OpenedCollection opened = open_collection_file(collection_file(), 0);
        EXPECT_TRUE(opened.db);
        return CollectionStore(std::move(opened.db));
    }
    std::string identity(int kind, int index) const {
        return track_identity(site->addresses().catalogue_base.view(),
                              site->tracks(kind)[static_cast<std::size_t>(index)].link.view());
    }
    Text address_box() {
        auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(kAddressBox));
        return box != nullptr ? Text(utf8_to_cp936(box->text().toStdString())) : Text();
    }
    // Search, and wait until the collection has recorded the visit.
    void search_kept(const Text& address) {
        search_and_resolve(address);
        window->collection()->flush();
        keep_running(50ms);
    }
    std::vector<int> marked_rows() {
        std::vector<int> marked;
        for (int index = 0; index < tracks().row_count(); ++index) {
            if (tracks().marked(row(index))) {
                marked.push_back(index);
            }
        }
        return marked;
    }

    testing::TempFolder data_;
};

TEST_F(CollectionWindowTest, TheLastListComesBackStoppedWhereItWasUnderWay) {
    start_site();
    open_window();
    const Text list = site->list_page_address(1);
    search_kept(list);
    const int rows = tracks().row_count();
    ASSERT_GT(rows, 6);
    tracks().set_state(row(2), TrackDownloading{.received = 22, .total = 100});
    tracks().set_state(row(3), TrackDownloading{.received = 22, .total = 100, .paused = true});
    tracks().set_state(row(4), TrackDone{});
    tracks().set_saved_file(row(4), "/music/four.mp3");
    tracks().set_state(
        row(5), TrackFailed{.failure = failure_of(FailureKind::http_status, {.http_status = 404})});
    std::vector<TrackRow> before;
    for (int index = 0; index < rows; ++index) {
        before.push_back(*tracks().row(index));
    }
    site->clear_requests();

    reopen();
    ASSERT_TRUE(wait_for([&] { return tracks().row_count() == rows; }));
    ASSERT_TRUE(wait_for([&] { return address_box() == list; }));
    const TrackState stopped = TrackStopped{22, 100};
    for (int index = 0; index < rows; ++index) {
        SCOPED_TRACE(index);
        const TrackRow now = *tracks().row(index);
        EXPECT_EQ(now.name, before[static_cast<std::size_t>(index)].name);
        EXPECT_EQ(now.link, before[static_cast<std::size_t>(index)].link);
        EXPECT_EQ(now.mp3_address, before[static_cast<std::size_t>(index)].mp3_address);
        if (index == 2 || index == 3) {
            EXPECT_EQ(now.state, stopped);
        } else {
            EXPECT_EQ(now.state, before[static_cast<std::size_t>(index)].state);
        }
    }
    EXPECT_EQ(status_text(tracks().state(2)), Text(utf8_to_cp936("已停止 22%")));
    EXPECT_EQ(status_tip(2), Text(utf8_to_cp936("下次下载从 22% 继续")));
    EXPECT_TRUE(is_due(tracks().state(2)));
    EXPECT_EQ(finished_track_file(tracks(), row(4), program_dir), fs::path("/music/four.mp3"));
    // Nothing starts by itself.
    keep_running(300ms);
    EXPECT_EQ(worker_slots().search_thread(), nullptr);
    EXPECT_EQ(worker_slots().worker_thread(), nullptr);
    EXPECT_TRUE(site->requests().empty());
}

TEST_F(CollectionWindowTest, AFirstStartWithoutACollectionShowsTheEmptyList) {
    start_site();
    open_window();
    keep_running(300ms);
    EXPECT_EQ(tracks().row_count(), 0);
    EXPECT_EQ(address_box(), list_index_address(site->addresses()));
    EXPECT_EQ(hint(), utf8("按「搜索」列出曲目"));
}

TEST_F(CollectionWindowTest, StopPartwayLeavesTheRowStoppedAndDue) {
    DemoSiteOptions options;
    options.mp3_size = 400'000;
    options.media_pace = 100'000;
    start(options, collection_file());
    search_index();
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] {
        return std::holds_alternative<TrackDownloading>(tracks().state(0)) &&
               std::get<TrackDownloading>(tracks().state(0)).received > 0;
    }));
    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    const TrackState state = tracks().state(0);
    ASSERT_TRUE(std::holds_alternative<TrackStopped>(state));
    const auto& stopped = std::get<TrackStopped>(state);
    EXPECT_GT(stopped.received, 0u);
    EXPECT_EQ(stopped.total, std::optional<std::uint64_t>(400'000));
    EXPECT_EQ(status_text(tracks().state(0)), stopped_text(stopped.received, stopped.total));
    EXPECT_TRUE(is_due(state));
}

TEST_F(CollectionWindowTest, NewTracksAreMarkedOverThreeVisits) {
    start_site();
    const Text list = list_index_address(site->addresses());
    // The first visit, by another window: the list held 30 of its 36 tracks.
    {
        CollectionStore store = other_program();
        std::vector<SeenTrack> seen;
        for (int index = 0; index < 30; ++index) {
            seen.push_back({identity(5, index), "name"});
        }
        ASSERT_TRUE(store.record_visit(list.view(), seen, 1000));
    }
    open_window();
    // The second visit: the six it did not hold are new.
    search_kept(list);
    const std::vector<int> six = {30, 31, 32, 33, 34, 35};
    ASSERT_TRUE(wait_for([&] { return marked_rows() == six; })) << marked_rows().size();
    const auto& model = window->track_list_model();
    for (const int index : {0, 30}) {
        SCOPED_TRACE(index);
        // The name cell's text is the name, marked or not.
        EXPECT_EQ(model.index(index, kNameColumn).data(Qt::DisplayRole).toString().toStdString(),
                  cp936_to_utf8(site->tracks(5)[static_cast<std::size_t>(index)].name));
    }
    EXPECT_FALSE(model.index(30, kNameColumn).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.index(0, kNameColumn).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model.index(30, kNameColumn).data(Qt::ToolTipRole).toString(), utf8("新曲目"));
    EXPECT_FALSE(model.index(0, kNameColumn).data(Qt::ToolTipRole).isValid());

    // The third visit finds nothing new: the marks stay.
    search_kept(list);
    ASSERT_TRUE(wait_for([&] { return tracks().row_count() == 36; }));
    EXPECT_TRUE(wait_for([&] { return marked_rows() == six; })) << marked_rows().size();
}

TEST_F(CollectionWindowTest, ATrackSavedBeforeIsPassedOverOnlyWhenAsked) {
    start_site();
    const fs::path library = data_.path() / "library";
    const std::int64_t saved_at = 1'796'000'000;
    {
        CollectionStore store = other_program();
        ASSERT_TRUE(store.record_save({.identity = identity(5, 0),
                                       .folder = library.string(),
                                       .file_name = "first.mp3",
                                       .saved_at = saved_at}));
    }
    open_window();
    search_kept(list_index_address(site->addresses()));
    // Where and when, in any folder under any name.
    const std::time_t time = saved_at;
    std::tm parts{};
    localtime_r(&time, &parts);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &parts);
    const std::string expected = "已下载过：" + (library / "first.mp3").string() + "，" + day;
    ASSERT_TRUE(wait_for([&] { return !status_tip(0).empty(); }));
    EXPECT_EQ(cp936_to_utf8(status_tip(0)), expected);
    EXPECT_TRUE(status_tip(1).empty());

    write_settings("[download]\nskip_collected=true\n");
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_EQ(tracks().state(0), TrackState{TrackCollected{}});
    EXPECT_EQ(cp936_to_utf8(status_text(tracks().state(0))), "已下载过");
    EXPECT_EQ(requests_to("media").size(), 35u);
    EXPECT_FALSE(fs::exists(program_dir / track_file(0)));

    // Off, the row is fetched as any due row.
    site->clear_requests();
    write_settings("[download]\nskip_collected=false\n");
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_EQ(tracks().state(0), TrackState{TrackDone{}});
    EXPECT_TRUE(fs::is_regular_file(program_dir / track_file(0)));
    EXPECT_EQ(requests_to("media").size(), 1u);
}

// "从文件夹导入…" teaches the collection a folder's tracks, says what it found,
// and Download all then passes over them without another search.
TEST_F(CollectionWindowTest, AnImportedFolderIsPassedOverWithoutAnotherSearch) {
    start_site();
    open_window();
    search_kept(list_index_address(site->addresses()));
    const fs::path library = data_.path() / "library";
    fs::create_directories(library);
    // Saved before the collection: audio under the track's name.
    const std::string saved_before = test::mp3_body(test::kSmallestMp3Body, 3);
    std::ofstream(library / track_file(0), std::ios::binary) << saved_before;
    std::ofstream(library / "stranger.mp3") << "no track of the list";

    window->set_folder_chooser([library](const fs::path&) { return library; });
    const auto menu = window->track_list_menu();
    QAction* import = testing_support::menu_action(*menu, "从文件夹导入…");
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    const auto said = [&] {
        for (const QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->text().startsWith(utf8("导入"))) {
                return box->text().toStdString();
            }
        }
        return std::string();
    };
    ASSERT_TRUE(wait_for([&] { return !said().empty(); }));
    EXPECT_EQ(said(), "导入 2 首：按来源 0，按文件名 1，未识别 1");

    site->clear_requests();
    write_settings("[download]\nskip_collected=true\n");
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_EQ(tracks().state(0), TrackState{TrackCollected{}});
    EXPECT_EQ(requests_to("media").size(), 35u);
    EXPECT_EQ(file_text_of(library / track_file(0)), saved_before);
}

TEST_F(CollectionWindowTest, EachRowKeepsItsFolderAndMovedTracksAreNotFetchedAgain) {
    start(DemoSiteOptions{}, collection_file());
    search_index();
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    ASSERT_EQ(track_files().size(), 36u);

    // Another folder for today: a finished row still plays from where it was saved.
    testing::TempFolder today;
    write_settings("[download]\nfolder=" + today.path().string() + "\n");
    EXPECT_EQ(finished_track_file(tracks(), row(0), window->download_folder()),
              program_dir / track_file(0));
    // Download selected fetches a finished row's track into today's folder.
    select_rows({0});
    window->download_selected();
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_TRUE(fs::is_regular_file(today.path() / track_file(0)));
    EXPECT_FALSE(fs::exists(today.path() / track_file(1)));
    EXPECT_EQ(finished_track_file(tracks(), row(0), window->download_folder()),
              today.path() / track_file(0));

    // The tracks go into a music library; a later start and search knows them.
    testing::TempFolder library;
    for (const std::string& name : track_files()) {
        fs::rename(program_dir / name, library.path() / name);
    }
    window->collection()->flush();
    reopen();
    ASSERT_TRUE(wait_for([&] { return tracks().row_count() == 36; }));
    search_kept(list_index_address(site->addresses()));
    ASSERT_TRUE(wait_for([&] { return !status_tip(35).empty(); }));
    site->clear_requests();
    write_settings("[download]\nfolder=" + today.path().string() + "\nskip_collected=1\n");
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), 30s));
    EXPECT_TRUE(requests_to("media").empty());
    EXPECT_EQ(tracks().state(35), TrackState{TrackCollected{}});
}

TEST_F(CollectionWindowTest, TheHintSaysOnceWhatBecameOfTheFile) {
    start_site();
    fs::create_directories(collection_file().parent_path());
    std::ofstream(collection_file()) << "not a database at all";
    open_window();
    ASSERT_TRUE(wait_for([&] {
        return hint().startsWith(utf8("曲目库文件已损坏，已另存为 collection.sqlite3.broken-"));
    })) << hint().toStdString();
    // Said once: the first search's own words take its place.
    search_kept(list_index_address(site->addresses()));
    site->set_fault("/DJlist/index.htm", Fault::not_found);
    search_and_resolve(list_index_address(site->addresses()));
    EXPECT_TRUE(wait_for([&] { return hint() == utf8("列表页返回 HTTP 404"); }))
        << hint().toStdString();

    // A later program's file: no collection, and the window says so.
    window.reset();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(collection_file().c_str(), &raw), SQLITE_OK);
        const SqliteDb db(raw);
        const std::string later = "PRAGMA user_version = " + std::to_string(kCollectionVersion + 1);
        ASSERT_TRUE(execute(db.get(), later.c_str()));
    }
    open_window();
    EXPECT_TRUE(wait_for([&] { return hint() == utf8("曲目库由更新的版本写成，本次不记录曲目"); }))
        << hint().toStdString();
}

// A settings file written by hand with a proxy password, that others could
// read, is made private as the window opens, and the hint says so beside
// what became of the collection.
TEST_F(CollectionWindowTest, AReadablePasswordInTheSettingsIsMadePrivateAndSaid) {
    start_site();
    write_settings("[network]\nproxy=http://bob:s3cret@127.0.0.1:1\n");
    const fs::path settings = fs::path(std::getenv("XDG_CONFIG_HOME")) / "vellumix/vellumix.conf";
    fs::permissions(settings, fs::perms(0644));
    fs::create_directories(collection_file().parent_path());
    std::ofstream(collection_file()) << "not a database at all";
    open_window();
    const QString said =
        utf8("设置文件含有密码，已改为仅本人可读：") + QString::fromStdString(settings.string());
    EXPECT_TRUE(wait_for([&] {
        return hint().startsWith(utf8("曲目库文件已损坏")) && hint().endsWith(said);
    })) << hint().toStdString();
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_FALSE(hint().contains(utf8("s3cret")));
}

}  // namespace
}  // namespace vx::testing_support
