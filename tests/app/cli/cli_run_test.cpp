// Whole runs of the program without a window, each in a process of its own
// with private folders, against the demo site: sync into an empty folder and
// again with nothing changed, list, --json, every exit status, Ctrl+C and
// SIGTERM halfway and the run that finishes the job, a window holding the
// folder, a proxy from the settings or the command line, and an import.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/terminal_text.h"
#include "app/core/list/track_file_name.h"
#include "app/core/list/track_name.h"
#include "app/core/places/folder_claim.h"
#include "demo/demo_site.h"
#include "demo/list_page.h"
#include "tests/support/child_wait.h"
#include "tests/support/real_proxy.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Finished {
    int status = -1;         // the exit status; -1 when it did not end in time
    bool by_signal = false;  // killed by a signal (status is then 128 + it)
    std::string out;
    std::string err;
};

class CliRunTest : public ::testing::Test {
  protected:
    void start_site(DemoSiteOptions options = {.tracks_per_page = 4}) {
        site = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site->serving());
        fs::create_directories(home() / ".config/vellumix");
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }

    fs::path home() const { return root.path() / "home"; }
    fs::path runtime() const { return root.path() / "runtime"; }
    fs::path folder() const { return root.path() / "tracks"; }
    fs::path data_dir() const { return home() / ".local/share/vellumix"; }
    void write_settings(const std::string& text) const {
        std::ofstream(home() / ".config/vellumix/vellumix.conf") << text;
    }

    // Starts the program with `arguments` after the three site addresses.
    // `terminal`: standard output on this pseudo-terminal instead of a file.
    pid_t start(const std::vector<std::string>& arguments, const std::string& tag = "run",
                int terminal = -1) {
        const SiteAddresses sites = site->addresses();
        std::vector<std::string> all = {VX_PROGRAM_ON_SITE, sites.catalogue_base.str(),
                                        sites.media_base.str(), sites.author_base.str()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment = {
            "HOME=" + home().string(),
            "XDG_CONFIG_HOME=" + (home() / ".config").string(),
            "XDG_DATA_HOME=" + (home() / ".local/share").string(),
            "XDG_RUNTIME_DIR=" + runtime().string(),
            "PATH=/usr/bin:/bin",
            "LANG=C",  // output is UTF-8 whatever the locale
            "QT_QPA_PLATFORM=offscreen",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vellumix-no-bus",
        };
        if (bare_environment) {
            environment.clear();
        }
        // An extra entry replaces the one of the same name.
        for (const std::string& extra : extra_environment) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
            environment.push_back(extra);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        out_path = root.path() / (tag + ".out");
        err_path = root.path() / (tag + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (terminal >= 0) {
            posix_spawn_file_actions_adddup2(&actions, terminal, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    Finished wait(pid_t pid, std::chrono::seconds limit = 60s) const {
        Finished finished;
        const std::optional<int> ended = testing::wait_within(pid, limit);
        if (!ended) {
            return finished;
        }
        const int status = *ended;
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        finished.by_signal = WIFSIGNALED(status);
        finished.out = file_text(out_path);
        finished.err = file_text(err_path);
        return finished;
    }

    Finished run(const std::vector<std::string>& arguments) { return wait(start(arguments)); }

    fs::path track_path(const DemoTrack& track) const {
        return folder() / *track_file_name(track_name_from_page(track.name));
    }
    bool holds_every_track(int kind = 5) const {
        for (const DemoTrack& track : site->tracks(kind)) {
            if (!(file_text(track_path(track)) == site->mp3_file(track))) {
                return false;
            }
        }
        return true;
    }
    std::uint64_t list_bytes(int kind = 5) const {
        std::uint64_t total = 0;
        for (const DemoTrack& track : site->tracks(kind)) {
            total += site->mp3_file(track).size();
        }
        return total;
    }

    static std::vector<QJsonObject> json_lines(const std::string& out) {
        std::vector<QJsonObject> objects;
        for (const std::string& line : lines_of(out)) {
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
            EXPECT_TRUE(document.isObject()) << line;
            objects.push_back(document.object());
        }
        return objects;
    }
    static int count_events(const std::vector<QJsonObject>& objects, const char* event) {
        return static_cast<int>(std::count_if(objects.begin(), objects.end(), [&](const auto& o) {
            return o.value("event").toString() == QString::fromLatin1(event);
        }));
    }

    testing::TempFolder root;
    std::unique_ptr<DemoSite> site;
    std::vector<std::string> extra_environment;
    bool bare_environment = false;  // as `env -i` starts it: only extra_environment
    fs::path out_path;
    fs::path err_path;
};

TEST_F(CliRunTest, SyncsAnEmptyFolderThenFindsEverythingUnchanged) {
    start_site();
    const Finished first = run({"sync", "--folder", folder().string()});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(holds_every_track());
    EXPECT_EQ(first.out, "");  // not a terminal: the lines are messages, on standard error
    EXPECT_THAT(first.err, ::testing::HasSubstr("全部结束：完成 4，未变 0，失败 0\n"));
    const std::uint64_t moved = site->media_bytes_sent();
    EXPECT_EQ(moved, list_bytes());

    const Finished again = run({"sync", "--json", "--folder", folder().string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto events = json_lines(again.out);
    EXPECT_EQ(count_events(events, "unchanged"), 4);
    EXPECT_EQ(count_events(events, "done"), 0);
    EXPECT_EQ(site->media_bytes_sent(), moved);  // not a byte of a body again
    EXPECT_TRUE(holds_every_track());
}

// The audio of an MP3 file: from its first frame to its ID3v1 tag, if any.
std::string audio_of(const fs::path& path) {
    const std::string bytes = file_text(path);
    TagLib::MPEG::File file(path.c_str(), false);
    const auto first = static_cast<std::size_t>(file.firstFrameOffset());
    const std::size_t end = bytes.size() - (file.hasID3v1Tag() ? 128 : 0);
    return first <= end ? bytes.substr(first, end - first) : std::string();
}

// With --fix-tags, code page 936 tags in every place the demo puts them
// become Unicode and the audio stays; a second sync moves no byte; without
// it every file is what the site sent.
TEST_F(CliRunTest, FixTagsMakesTagsUnicodeOnlyWhenAsked) {
    DemoSiteOptions options{.tracks_per_page = 5};
    options.gbk_tags = true;
    start_site(options);
    const fs::path plain = root.path() / "plain";
    ASSERT_EQ(run({"sync", "--folder", plain.string()}).status, 0);
    for (const DemoTrack& track : site->tracks(5)) {
        EXPECT_EQ(file_text(plain / track_path(track).filename()), site->mp3_file(track));
    }

    const std::uint64_t before = site->media_bytes_sent();
    const Finished first = run({"sync", "--fix-tags", "--folder", folder().string()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<DemoTrack> tracks = site->tracks(5);
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_THAT(first.err, ::testing::HasSubstr("完成 5，未变 0，失败 0"));
    for (std::size_t row = 0; row < tracks.size(); ++row) {
        const fs::path path = track_path(tracks[row]);
        if (tracks[row].tags == Mp3Tags::not_text) {
            // Saved as it came.
            EXPECT_EQ(file_text(path), site->mp3_file(tracks[row]));
            continue;
        }
        const std::string name = cp936_to_utf8(tracks[row].name.view());
        TagLib::MPEG::File file(path.c_str(), false);
        ASSERT_TRUE(file.hasID3v2Tag()) << row;
        EXPECT_FALSE(file.hasID3v1Tag()) << row;
        EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 3u) << row;
        const std::string title = file.ID3v2Tag()->title().to8Bit(true);
        // An ID3v1 title holds 30 bytes at most.
        EXPECT_TRUE(!title.empty() && name.starts_with(title)) << row << ": " << title;
        const bool tagged = tracks[row].tags != Mp3Tags::none;
        EXPECT_EQ(file.ID3v2Tag()->artist().to8Bit(true), tagged ? "演示歌手" : "") << row;
        EXPECT_EQ(audio_of(path), audio_of(plain / path.filename())) << row;
    }

    const std::uint64_t moved = site->media_bytes_sent();
    EXPECT_EQ(moved - before, list_bytes());
    const Finished again = run({"sync", "--json", "--fix-tags", "--folder", folder().string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(count_events(json_lines(again.out), "unchanged"), 5);
    EXPECT_EQ(site->media_bytes_sent(), moved);
}

// A sync records what it saw and saved in the user's collection, the same as
// the window's: --skip-collected then passes over every track saved before,
// in any folder; --new-only takes only tracks never saved and first seen
// since the list's first such run, so a new track that failed is taken again.
TEST_F(CliRunTest, SkipCollectedAndNewOnlyGoByTheCollection) {
    start_site();
    const std::string listed = site->list_page_address(5).str();
    ASSERT_EQ(run({"sync", "--folder", folder().string(), listed}).status, 0);
    EXPECT_TRUE(fs::exists(data_dir() / "collection.sqlite3"));
    const std::uint64_t first = site->media_bytes_sent();

    const fs::path elsewhere = root.path() / "elsewhere";
    const Finished skipped =
        run({"sync", "--json", "--skip-collected", "--folder", elsewhere.string(), listed});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    const auto events = json_lines(skipped.out);
    EXPECT_EQ(count_events(events, "skipped"), 4);
    EXPECT_EQ(events.back().value("skipped").toInt(), 4);
    EXPECT_EQ(site->media_bytes_sent(), first);

    // Seen in an earlier second than the first --new-only run: not new.
    std::this_thread::sleep_for(1100ms);
    const Finished old_list = run({"sync", "--new-only", "--folder", elsewhere.string(), listed});
    ASSERT_EQ(old_list.status, 0) << old_list.err;
    EXPECT_THAT(old_list.err,
                ::testing::HasSubstr("全部结束：完成 0，未变 0，失败 0，跳过 4（仅新曲目）"));
    // The list's first such run says what it did, and what the next ones do.
    EXPECT_THAT(old_list.err,
                ::testing::HasSubstr("第一次对此列表使用 --new-only：已记下列表现有的 4 首曲目，"
                                     "本次不下载它们；以后的运行只下载新出现的曲目。"));
    EXPECT_EQ(site->media_bytes_sent(), first);
    EXPECT_FALSE(
        fs::exists(elsewhere / *track_file_name(track_name_from_page(site->tracks(5)[0].name))));

    // A list never seen before: its tracks are new, and one that fails is
    // taken again by the next run, alone.
    const std::string other = site->list_page_address(2).str();
    const DemoTrack& broken = site->tracks(2)[1];
    site->set_fault("/" + broken.media_id.str() + ".mp3", Fault::not_found);
    const Finished tonight = run({"sync", "--new-only", "--folder", elsewhere.string(), other});
    EXPECT_EQ(tonight.status, 1) << tonight.err;
    const std::uint64_t after_tonight = site->media_bytes_sent();
    EXPECT_EQ(after_tonight - first, list_bytes(2) - site->mp3_file(broken).size());

    site->set_fault("/" + broken.media_id.str() + ".mp3", Fault::none);
    const Finished tomorrow =
        run({"sync", "--json", "--new-only", "--folder", elsewhere.string(), other});
    ASSERT_EQ(tomorrow.status, 0) << tomorrow.err;
    const auto next = json_lines(tomorrow.out);
    EXPECT_EQ(count_events(next, "done"), 1);
    EXPECT_EQ(count_events(next, "new_only_began"), 0);  // said at the first run alone
    EXPECT_THAT(tonight.err, ::testing::Not(::testing::HasSubstr("第一次")));  // took them all
    EXPECT_EQ(count_events(next, "unchanged"), 0);
    EXPECT_EQ(site->media_bytes_sent() - after_tonight, site->mp3_file(broken).size());
}

TEST_F(CliRunTest, JsonTellsEachEventInOrder) {
    start_site();
    const Finished sync = run({"sync", "--json", "--parallel", "2", "--folder", folder().string()});
    ASSERT_EQ(sync.status, 0) << sync.err;
    const auto events = json_lines(sync.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().value("event").toString(), "listed");
    EXPECT_EQ(events.front().value("tracks").toInt(), 4);
    EXPECT_EQ(count_events(events, "resolved"), 4);
    EXPECT_EQ(count_events(events, "done"), 4);
    EXPECT_EQ(events.back().value("event").toString(), "summary");
    EXPECT_EQ(events.back().value("done").toInt(), 4);
    for (const QJsonObject& event : events) {
        if (event.value("event").toString() == "done") {
            const DemoTrack& track =
                site->tracks(5)[static_cast<std::size_t>(event.value("row").toInt())];
            EXPECT_EQ(event.value("name").toString().toStdString(),
                      track_name_from_page(track.name.view()));
        }
    }
}

TEST_F(CliRunTest, ListPrintsEachTrackAndDownloadsNothing) {
    start_site();
    const Finished plain = run({"list"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto lines = lines_of(plain.out);
    const auto& tracks = site->tracks(5);
    ASSERT_EQ(lines.size(), tracks.size());
    const Text media = site->addresses().media_base;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(lines[i], cp936_to_utf8(tracks[i].name.view()) + "\t" + tracks[i].link.str() +
                                "\t" + (media + tracks[i].media_id + ".mp3").str());
    }
    const Finished json = run({"list", "--json", site->list_page_address(2).str()});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto objects = json_lines(json.out);
    ASSERT_EQ(objects.size(), site->tracks(2).size());
    EXPECT_EQ(objects[0].value("link").toString().toStdString(), site->tracks(2)[0].link.str());
    EXPECT_EQ(site->media_bytes_sent(), 0u);
    EXPECT_FALSE(fs::exists(folder()));
}

// --all-pages reads the pager's further pages in order; a further page that
// fails keeps the rows read before it, and the run says it did not get all.
TEST_F(CliRunTest, AllPagesListsEveryPageAndAFailedPageIsNotSuccess) {
    start_site();
    std::size_t all = 0;
    for (int page = 1; page <= 9; ++page) {
        all += site->tracks(5, page).size();
    }
    const Finished whole = run({"list", "--all-pages"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto lines = lines_of(whole.out);
    ASSERT_EQ(lines.size(), all);
    EXPECT_EQ(lines.back().substr(0, lines.back().find('\t')),
              cp936_to_utf8(site->tracks(5, 9).back().name.view()));

    const std::string third = site->list_page_address(5, 3).str();
    site->set_fault(third.substr(third.find("/DJlist")), Fault::not_found);
    const Finished cut = run({"list", "--all-pages"});
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_EQ(lines_of(cut.out).size(), site->tracks(5, 1).size() + site->tracks(5, 2).size());
    EXPECT_NE(cut.err.find("404"), std::string::npos) << cut.err;
}

TEST_F(CliRunTest, EachOutcomeHasItsExitStatus) {
    start_site();
    const std::string catalogue = site->addresses().catalogue_base.str();
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_loopback_port());
    fs::create_directories(root.path() / "a-file-here");
    std::ofstream(root.path() / "plain-file") << "x";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* said;  // on standard error
    };
    const std::string in_use = (root.path() / "in-use").string();
    const Case cases[] = {
        {"unknown option", {"sync", "--frobnicate"}, 2, "frobnicate"},
        {"not a number", {"sync", "--parallel", "many"}, 2, "--parallel"},
        {"out of range", {"sync", "--connections", "9"}, 2, "--connections"},
        {"not http", {"sync", "file:///etc/passwd"}, 2, "http"},
        {"folder that cannot be made",
         {"sync", "--folder", (root.path() / "plain-file/x").string()},
         2,
         "下载文件夹"},
        {"folder that is a file",
         {"sync", "--folder", (root.path() / "plain-file").string()},
         2,
         "下载文件夹"},
        {"no list page", {"list", catalogue + "/DJlist/none.htm"}, 3, ""},
        {"no server",
         {"sync", "--folder", folder().string(), dead + "/DJlist/index.htm"},
         3,
         "无法连接"},
        {"folder in use", {"sync", "--folder", in_use}, 4, "使用"},
    };
    // A window or another sync holds this one, the same way they all do.
    const FolderClaim holder(locks_dir_of(data_dir()), in_use);
    ASSERT_EQ(holder.result(), FolderClaim::Result::taken);
    for (const Case& c : cases) {
        const Finished finished = run(c.arguments);
        EXPECT_EQ(finished.status, c.status) << c.what << "\n" << finished.err;
        EXPECT_THAT(finished.err, ::testing::HasSubstr(c.said)) << c.what;
    }
    EXPECT_EQ(site->media_bytes_sent(), 0u);

    // One track fails, the others are saved: 1.
    const DemoTrack& broken = site->tracks(5)[1];
    site->set_fault("/" + broken.media_id.str() + ".mp3", Fault::not_found);
    const Finished some = run({"sync", "--json", "--folder", folder().string()});
    EXPECT_EQ(some.status, 1) << some.err;
    const auto events = json_lines(some.out);
    ASSERT_EQ(count_events(events, "failed"), 1);
    // Finished: the failed row is failed, not left.
    EXPECT_EQ(events.back().value("failed").toInt(), 1);
    EXPECT_EQ(events.back().value("left").toInt(), 0);
    for (const auto& event : events) {
        if (event.value("event").toString() == "failed") {
            EXPECT_EQ(event.value("kind").toString(), "http_status");
            EXPECT_THAT(event.value("reason").toString().toStdString(),
                        ::testing::HasSubstr("404"));
        }
    }
    EXPECT_FALSE(fs::exists(track_path(broken)));
}

// The demo's catalogue reached by another host name: "*.localhost" is
// loopback to libcurl itself. The site is the list page's, and a track is
// known by its page's address on that site.
TEST_F(CliRunTest, AnotherCatalogueIsReadFromItsListAddressAlone) {
    start_site();
    const std::string catalogue = site->addresses().catalogue_base.str();
    const std::string port = catalogue.substr(catalogue.rfind(':'));
    const std::string other = "http://www.other.localhost" + port + "/DJlist/index.htm";
    const std::string media = site->addresses().media_base.str();
    const auto& tracks = site->tracks(5);

    const Finished listed = run({"list", "--media-base", media, other});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto lines = lines_of(listed.out);
    ASSERT_EQ(lines.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(lines[i], cp936_to_utf8(tracks[i].name.view()) + "\t" + tracks[i].link.str() +
                                "\t" + media + tracks[i].media_id.str() + ".mp3");
    }
    // Its track pages were asked of its own site.
    int track_pages = 0;
    for (const RecordedRequest& request : site->requests()) {
        track_pages += request.server == "catalogue" && request.target.starts_with("/play") ? 1 : 0;
    }
    EXPECT_EQ(track_pages, static_cast<int>(tracks.size()));

    // The media server from the settings file does as well as the option.
    write_settings("[site]\nmedia_base=" + media + "\n");
    const Finished synced = run({"sync", "--folder", folder().string(), other});
    ASSERT_EQ(synced.status, 0) << synced.err;
    EXPECT_TRUE(holds_every_track());

    // The collection knows these tracks by the other site's pages: passed
    // over there, but new on the built-in name of the same server.
    const Finished again = run(
        {"sync", "--json", "--skip-collected", "--folder", (root.path() / "b").string(), other});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(count_events(json_lines(again.out), "skipped"), 4);
    const Finished built_in = run({"sync", "--json", "--skip-collected", "--folder",
                                   (root.path() / "c").string(), catalogue + "/DJlist/index.htm"});
    ASSERT_EQ(built_in.status, 0) << built_in.err;
    EXPECT_EQ(count_events(json_lines(built_in.out), "done"), 4);
}

// A host that tells no media server, and a media server named wrongly.
TEST_F(CliRunTest, AMediaServerThatCannotBeFoundOrIsWrongIsSaid) {
    start_site();
    const std::string catalogue = site->addresses().catalogue_base.str();
    const std::string port = catalogue.substr(catalogue.rfind(':'));
    const std::string bare = "http://other.localhost" + port + "/DJlist/index.htm";
    const std::string set_it = "未设置媒体服务器：请用 --media-base 或“站点…”设置";

    const Finished listed = run({"list", bare});
    EXPECT_EQ(listed.status, 1) << listed.err;
    for (const std::string& line : lines_of(listed.out)) {
        EXPECT_TRUE(line.ends_with("\t")) << line;  // no address at all
    }
    EXPECT_EQ(lines_of(listed.out).size(), site->tracks(5).size());
    EXPECT_THAT(listed.err, ::testing::HasSubstr(set_it));

    const Finished synced = run({"sync", "--json", "--folder", folder().string(), bare});
    EXPECT_EQ(synced.status, 1) << synced.err;
    const auto events = json_lines(synced.out);
    EXPECT_EQ(count_events(events, "failed"), 4);
    for (const auto& event : events) {
        if (event.value("event").toString() == "failed") {
            EXPECT_EQ(event.value("reason").toString().toStdString(), set_it);
        }
    }

    const std::string bad_option = "--media-base 须为以“/”结尾的 http 或 https 地址";
    const Finished option = run({"sync", "--folder", folder().string(), "--media-base",
                                 "http://127.0.0.1:1/no-slash", bare});
    EXPECT_EQ(option.status, 2) << option.err;
    EXPECT_THAT(option.err, ::testing::HasSubstr(bad_option));

    write_settings("[site]\nmedia_base=media.other.localhost/\n");
    const Finished setting = run({"sync", "--folder", folder().string(), bare});
    EXPECT_EQ(setting.status, 2) << setting.err;
    EXPECT_THAT(setting.err, ::testing::HasSubstr("[site] media_base 无效"));
    EXPECT_THAT(setting.err, ::testing::HasSubstr("vellumix.conf"));
    EXPECT_EQ(site->media_bytes_sent(), 0u);
    EXPECT_TRUE(fs::is_empty(folder()));
}

// Track pages that cannot be read: each row says why, with the host, and
// list gives no address for it.
TEST_F(CliRunTest, UnreadableTrackPagesSayWhyAndListFails) {
    start_site();
    const auto& tracks = site->tracks(5);
    site->set_fault(tracks[1].link.str(), Fault::not_found);
    const Finished listed = run({"list"});
    EXPECT_EQ(listed.status, 1) << listed.err;
    const auto lines = lines_of(listed.out);
    ASSERT_EQ(lines.size(), tracks.size());
    EXPECT_EQ(lines[1], cp936_to_utf8(tracks[1].name.view()) + "\t" + tracks[1].link.str() + "\t");
    EXPECT_THAT(listed.err,
                ::testing::HasSubstr("无法读取曲目页 127.0.0.1：页面不存在（HTTP 404）"));
    EXPECT_THAT(listed.out, ::testing::Not(::testing::HasSubstr("/.mp3")));

    const Finished json = run({"list", "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const auto objects = json_lines(json.out);
    ASSERT_EQ(objects.size(), tracks.size());
    EXPECT_EQ(objects[1].value("mp3").toString(), "");
    EXPECT_THAT(objects[1].value("reason").toString().toStdString(),
                ::testing::HasSubstr("HTTP 404"));
    EXPECT_FALSE(objects[0].contains("reason"));

    // sync fails that row with the same reason, not as one without an address.
    const Finished synced = run({"sync", "--json", "--folder", folder().string()});
    EXPECT_EQ(synced.status, 1) << synced.err;
    for (const auto& event : json_lines(synced.out)) {
        if (event.value("event").toString() == "failed") {
            EXPECT_THAT(event.value("reason").toString().toStdString(),
                        ::testing::HasSubstr("无法读取曲目页 127.0.0.1"));
        }
    }
    EXPECT_EQ(count_events(json_lines(synced.out), "failed"), 1);
}

// English when asked, for messages, reasons and the summary; never in
// --json, whose values scripts read.
TEST_F(CliRunTest, EnglishWhenAskedButNeverInJson) {
    start_site();
    const auto& tracks = site->tracks(5);
    site->set_fault(tracks[1].link.str(), Fault::not_found);
    const Finished listed = run({"--language", "en", "list"});
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_THAT(listed.err, ::testing::HasSubstr(
                                "Cannot read the track page 127.0.0.1: Page not found (HTTP 404)"));

    const Finished json = run({"--language", "en", "list", "--json"});
    const auto objects = json_lines(json.out);
    ASSERT_EQ(objects.size(), tracks.size());
    EXPECT_THAT(objects[1].value("reason").toString().toStdString(),
                ::testing::HasSubstr("无法读取曲目页 127.0.0.1：页面不存在（HTTP 404）"));

    const Finished synced = run({"--language", "en", "sync", "--folder", folder().string()});
    EXPECT_EQ(synced.status, 1) << synced.err;
    EXPECT_THAT(synced.err,
                ::testing::HasSubstr("All finished: done " + std::to_string(tracks.size() - 1) +
                                     ", unchanged 0, failed 1"));
    EXPECT_THAT(synced.err, ::testing::HasSubstr("Failed  "));
}

// The window's choices in the settings file hold for sync, and an option
// turns each off for one run.
TEST_F(CliRunTest, TheSettingsChoicesCanBeTurnedOffForOneRun) {
    start_site();
    write_settings("[search]\nall_pages=true\n[download]\nskip_collected=true\n");
    std::size_t all = 0;
    for (int page = 1; page <= 9; ++page) {
        all += site->tracks(5, page).size();
    }
    const Finished every = run({"list"});
    ASSERT_EQ(every.status, 0) << every.err;
    EXPECT_EQ(lines_of(every.out).size(), all);
    const Finished first = run({"list", "--no-all-pages"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(lines_of(first.out).size(), site->tracks(5).size());

    ASSERT_EQ(run({"sync", "--no-all-pages", "--folder", folder().string()}).status, 0);
    const fs::path elsewhere = root.path() / "elsewhere";
    const Finished skipped =
        run({"sync", "--json", "--no-all-pages", "--folder", elsewhere.string()});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(count_events(json_lines(skipped.out), "skipped"), 4);
    const Finished taken = run({"sync", "--json", "--no-all-pages", "--no-skip-collected",
                                "--folder", elsewhere.string()});
    ASSERT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(count_events(json_lines(taken.out), "done"), 4);
}

// --help as printed: within 80 columns, each table's texts in one column by
// display width, and the settings file named.
TEST_F(CliRunTest, HelpLinesUpWithinEightyColumns) {
    start_site();
    const Finished help = run({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_THAT(help.out, ::testing::HasSubstr(
                              "设置文件：" + (home() / ".config/vellumix/vellumix.conf").string()));
    for (const char* option : {"--no-all-pages", "--no-skip-collected", "--media-base <URL>",
                               "[search] all_pages", "[download] skip_collected"}) {
        EXPECT_THAT(help.out, ::testing::HasSubstr(option));
    }
    const auto lines = lines_of(help.out);
    std::optional<int> text_column;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        EXPECT_LE(display_width(line), 80) << line;
        // An option's row: its text starts after two spaces past its term.
        if (line.starts_with("  -")) {
            const std::size_t gap = line.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << line;
            const std::size_t text = line.find_first_not_of(' ', gap);
            const int column = display_width(line.substr(0, text));
            EXPECT_EQ(column, text_column.value_or(column)) << line;
            text_column = column;
        } else if (text_column && line.starts_with("   ")) {
            // A text's next line goes on in the same column.
            EXPECT_EQ(static_cast<int>(line.find_first_not_of(' ')), *text_column) << line;
        }
        // No line goes on with a mark that ends the phrase before it.
        const std::size_t text = line.find_first_not_of(' ');
        for (const char* mark : {"，", "。", "；", "：", "、", "）"}) {
            EXPECT_FALSE(text != std::string::npos && line.substr(text).starts_with(mark)) << line;
        }
    }
    EXPECT_TRUE(text_column.has_value());
}

// A cache in front of the media server that answers every request with a page
// under a binary label: the sync saves nothing, replaces nothing and records
// nothing, so --skip-collected passes over nothing once the server recovers,
// and that sync saves every track byte for byte.
TEST_F(CliRunTest, PagesUnderABinaryLabelAreNeverSaved) {
    start_site({.tracks_per_page = 2, .bad_bodies = true});
    const DemoTrack& kept = site->tracks(5)[0];
    fs::create_directories(folder());
    std::ofstream(track_path(kept), std::ios::binary) << site->mp3_file(kept);

    const Finished refused = run({"sync", "--json", "--folder", folder().string()});
    EXPECT_EQ(refused.status, 1) << refused.err;
    const auto events = json_lines(refused.out);
    EXPECT_EQ(count_events(events, "done"), 0);
    ASSERT_EQ(count_events(events, "failed"), 2);
    for (const auto& event : events) {
        if (event.value("event").toString() == "failed") {
            EXPECT_EQ(event.value("kind").toString(), "not_audio");
            EXPECT_THAT(event.value("reason").toString().toStdString(),
                        ::testing::HasSubstr("下载的不是音频文件"));
        }
    }
    EXPECT_TRUE(file_text(track_path(kept)) == site->mp3_file(kept));
    std::vector<fs::path> entries(fs::directory_iterator(folder()), {});
    EXPECT_THAT(entries, ::testing::ElementsAre(track_path(kept)));

    site->set_bad_bodies(false);
    const Finished recovered =
        run({"sync", "--json", "--skip-collected", "--folder", folder().string()});
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    const auto later = json_lines(recovered.out);
    EXPECT_EQ(count_events(later, "skipped"), 0);
    EXPECT_EQ(count_events(later, "done"), 2);
    EXPECT_TRUE(holds_every_track());
}

// Ctrl+C and SIGTERM act as Stop: the run ends at once with its status, the
// bytes stay in the part files, and the next sync asks only for the rest.
TEST_F(CliRunTest, ASignalHalfwayStopsAndTheNextSyncFinishes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        start_site({.tracks_per_page = 2, .mp3_size = 2 * kMiB, .media_pace = 1 * kMiB});
        fs::remove_all(folder());
        const pid_t pid = start({"sync", "--parallel", "2", "--folder", folder().string()});
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (site->media_bytes_sent() < list_bytes() / 3 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_LT(site->media_bytes_sent(), list_bytes()) << "finished before the signal";
        ::kill(pid, signal);
        const auto sent = std::chrono::steady_clock::now();
        const Finished stopped = wait(pid, 10s);
        EXPECT_EQ(stopped.status, status) << stopped.err;
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
        EXPECT_THAT(stopped.err, ::testing::HasSubstr("已中断"));
        for (const DemoTrack& track : site->tracks(5)) {
            EXPECT_FALSE(fs::exists(track_path(track)));
        }

        const Finished again = run({"sync", "--parallel", "2", "--folder", folder().string()});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(holds_every_track());
        EXPECT_LE(static_cast<double>(site->media_bytes_sent()),
                  1.1 * static_cast<double>(list_bytes()));
    }
}

// What a sync draws on a terminal 40 columns wide: in place, within the
// width. TERM=dumb is no terminal: plain lines, no control sequence.
TEST_F(CliRunTest, ATerminalGetsItsProgressRedrawnWithinItsWidth) {
    constexpr std::size_t kKiB = 1024;
    for (const char* term : {"xterm", "dumb"}) {
        start_site({.tracks_per_page = 2, .mp3_size = 768 * kKiB, .media_pace = 512 * kKiB});
        fs::remove_all(folder());
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        winsize size{};
        size.ws_col = 40;
        size.ws_row = 24;
        ::ioctl(terminal, TIOCSWINSZ, &size);
        extra_environment = {std::string("TERM=") + term};
        const pid_t pid =
            start({"sync", "--parallel", "2", "--folder", folder().string()}, "tty", terminal);
        ::close(terminal);
        // Drained as it comes: a full terminal would hold the program still.
        std::string drawn;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (::waitpid(pid, &status, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t count = ::read(master, buffer, sizeof buffer);
                drawn.append(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
            }
        }
        ::close(master);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << term;
        EXPECT_TRUE(holds_every_track());
        if (std::string(term) == "dumb") {
            EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
            continue;
        }
        EXPECT_NE(drawn.find("\x1b[J"), std::string::npos) << drawn;
        EXPECT_NE(drawn.find('%'), std::string::npos) << drawn;
        // Every line drawn, control sequences aside, fits in 39 columns.
        std::string plain;
        for (std::size_t at = 0; at < drawn.size(); ++at) {
            if (drawn[at] == '\x1b') {
                at = drawn.find_first_of("ABCDJKm", at);
                continue;
            }
            plain += drawn[at] == '\r' ? '\n' : drawn[at];
        }
        for (const std::string& line : lines_of(plain)) {
            EXPECT_LE(display_width(line), 39) << line;
        }
    }
}

// The lock file's inode is in /proc/locks while some process holds it.
bool lock_held(const fs::path& lock) {
    struct stat info {};
    if (::stat(lock.c_str(), &info) != 0) {
        return false;
    }
    const std::string needle = ":" + std::to_string(info.st_ino) + " ";
    return file_text("/proc/locks").find(needle) != std::string::npos;
}

TEST_F(CliRunTest, AWindowOnTheFolderGivesFour) {
    start_site();
    fs::create_directories(folder());
    write_settings("[download]\nfolder=" + folder().string() + "\n");
    const pid_t window = start({}, "window");
    const fs::path lock = FolderClaim::lock_path(locks_dir_of(data_dir()), folder());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!lock_held(lock) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(lock_held(lock)) << file_text(root.path() / "window.err");

    const Finished refused = run({"sync"});  // the settings' folder, as the window's
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_EQ(site->media_bytes_sent(), 0u);
    ::kill(window, SIGTERM);
    wait(window, 10s);
}

TEST_F(CliRunTest, EveryRequestGoesThroughTheChosenProxy) {
    start_site();
    testing::RealProxy proxy(testing::RealProxy::Kind::http, "alice", "s3cret");
    ASSERT_TRUE(proxy.running());
    // From the settings file, whose password stays in it. Written by hand
    // where others may read it: made private, and said so once.
    write_settings("[network]\nproxy=" + proxy.address() + "\n");
    const fs::path settings = home() / ".config/vellumix/vellumix.conf";
    fs::permissions(settings, fs::perms(0644));
    extra_environment = {
        "http_proxy=http://127.0.0.1:1"};  // "none" would ignore it; this is no "none"
    const Finished through = run({"sync", "--json", "--folder", folder().string()});
    ASSERT_EQ(through.status, 0) << through.err;
    EXPECT_TRUE(holds_every_track());
    EXPECT_EQ(proxy.forwarded(), static_cast<int>(site->requests().size()));
    EXPECT_EQ(through.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(through.err.find("s3cret"), std::string::npos);
    EXPECT_THAT(through.err,
                ::testing::HasSubstr("设置文件含有密码，已改为仅本人可读：" + settings.string()));
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(count_events(json_lines(through.out), "settings_made_private"), 1);

    // --proxy none for this run: straight, whatever the settings and the environment say.
    const int before = proxy.forwarded();
    const Finished straight = run({"list", "--proxy", "none"});
    EXPECT_EQ(straight.status, 0) << straight.err;
    EXPECT_EQ(straight.err.find("设置文件"), std::string::npos) << "said once";
    EXPECT_EQ(proxy.forwarded(), before);

    // A proxy that is not there: the list cannot be read, and the reason says why.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_loopback_port());
    const Finished failed = run({"list", "--proxy", dead});
    EXPECT_EQ(failed.status, 3);
    EXPECT_THAT(failed.err, ::testing::HasSubstr("代理服务器拒绝连接"));
}

// A broken collection is put aside and a new one made: the run says so on
// standard error and, with --json, as an event of its own, and goes on.
TEST_F(CliRunTest, ABrokenCollectionPutAsideIsSaid) {
    start_site();
    fs::create_directories(data_dir());
    std::ofstream(data_dir() / "collection.sqlite3") << std::string(8192, 'x');
    const Finished plain = run({"sync", "--folder", folder().string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_THAT(plain.err, ::testing::HasSubstr("曲目库文件已损坏，已另存为 collection.sqlite3"));
    EXPECT_TRUE(holds_every_track());

    std::ofstream(data_dir() / "collection.sqlite3", std::ios::trunc) << std::string(8192, 'y');
    const Finished json = run({"sync", "--json", "--folder", folder().string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto events = json_lines(json.out);
    ASSERT_EQ(count_events(events, "collection_put_aside"), 1) << json.out;
    for (const QJsonObject& event : events) {
        if (event.value("event").toString() == "collection_put_aside") {
            EXPECT_THAT(event.value("message").toString().toStdString(),
                        ::testing::HasSubstr("曲目库文件已损坏"));
        }
    }
    EXPECT_THAT(json.err, ::testing::HasSubstr("曲目库文件已损坏"));
    // A good collection opened is not mentioned.
    const Finished quiet = run({"sync", "--folder", folder().string()});
    EXPECT_EQ(quiet.err.find("曲目库"), std::string::npos) << quiet.err;
}

// Every user of the machine may read /proc/PID/cmdline: once parsed, the
// password given with --proxy is blanked there for the rest of the run.
TEST_F(CliRunTest, AProxyPasswordLeavesTheProcessArguments) {
    constexpr std::size_t kMiB = 1024 * 1024;
    start_site({.tracks_per_page = 2, .mp3_size = 2 * kMiB, .media_pace = 256 * 1024});
    testing::RealProxy proxy(testing::RealProxy::Kind::http, "alice", "s3cret");
    ASSERT_TRUE(proxy.running());
    const pid_t pid = start({"sync", "--proxy", proxy.address(), "--folder", folder().string()});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (site->media_bytes_sent() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(site->media_bytes_sent(), 0u) << "the run never went through the proxy";
    std::string arguments = file_text("/proc/" + std::to_string(pid) + "/cmdline");
    ::kill(pid, SIGTERM);
    wait(pid, 10s);
    std::replace(arguments.begin(), arguments.end(), '\0', ' ');
    EXPECT_EQ(arguments.find("s3cret"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("alice:******@127.0.0.1:"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find(" --folder " + folder().string() + " "), std::string::npos)
        << arguments;
    EXPECT_THAT(file_text(err_path), ::testing::Not(::testing::HasSubstr("s3cret")));
}

// With no place for the folder's lock, a sync downloads nothing: another
// one could be writing the same files.
TEST_F(CliRunTest, NoLockMeansNoDownload) {
    start_site();
    std::ofstream(root.path() / "plain-file") << "x";
    extra_environment = {"XDG_DATA_HOME=" + (root.path() / "plain-file/data").string()};
    const Finished refused = run({"sync", "--folder", folder().string()});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_THAT(refused.err, ::testing::HasSubstr("无法锁定下载文件夹"));
    EXPECT_EQ(site->media_bytes_sent(), 0u);
    EXPECT_FALSE(holds_every_track());
}

// Started as `env -i` starts it, with no HOME and no XDG_DATA_HOME, a sync
// takes its lock in the home folder the user database names: one that a
// window or another sync holds there refuses it. Only the test's own lock
// file and the folders it had to make are left there, and taken away after.
TEST_F(CliRunTest, WithoutHomeTheLockIsInTheUsersHomeFolder) {
    start_site();
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const fs::path data = fs::path(user->pw_dir) / ".local/share/vellumix";
    const fs::path locks = locks_dir_of(data);
    std::vector<fs::path> made;
    for (fs::path at = locks; !at.empty() && at != at.root_path() && !fs::exists(at);
         at = at.parent_path()) {
        made.push_back(at);
    }
    bare_environment = true;
    extra_environment = {};
    {
        const FolderClaim holder(locks, folder());
        const fs::path lock = FolderClaim::lock_path(locks, folder());
        const Finished refused = run({"sync", "--folder", folder().string()});
        if (holder.result() == FolderClaim::Result::taken) {
            EXPECT_EQ(refused.status, 4) << refused.err;
        } else {
            // A home folder that cannot hold the lock: no run at all.
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_THAT(refused.err, ::testing::HasSubstr("无法锁定下载文件夹"));
        }
        std::error_code error;
        fs::remove(lock, error);
    }
    EXPECT_EQ(site->media_bytes_sent(), 0u);
    for (const fs::path& folder_made : made) {
        std::error_code error;
        fs::remove(folder_made, error);  // only when empty: nothing of anyone else's
    }
}

// `vellumix sync --json | head`: when the reader goes, the run stops as Stop
// does. The track saved so far is in the collection, the one under way keeps
// its bytes for the next run, and the status is 141, as SIGPIPE's would be.
TEST_F(CliRunTest, AClosedOutputStopsTheRunAndKeepsWhatItHas) {
    constexpr std::size_t kMiB = 1024 * 1024;
    start_site({.tracks_per_page = 2, .mp3_size = 2 * kMiB, .media_pace = 1 * kMiB});
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const pid_t pid = start({"sync", "--json", "--parallel", "1", "--folder", folder().string()},
                            "pipe", pipe_ends[1]);
    ::close(pipe_ends[1]);
    // Read until the first track is saved, then go away as `head` does.
    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (read.find("\"event\":\"done\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        read.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    ASSERT_NE(read.find("\"event\":\"done\""), std::string::npos) << read;
    const Finished stopped = wait(pid, 20s);
    EXPECT_EQ(stopped.status, 141) << stopped.err;
    EXPECT_FALSE(stopped.by_signal) << "ended by SIGPIPE, not as Stop";
    const auto& tracks = site->tracks(5);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(file_text(track_path(tracks[0])), site->mp3_file(tracks[0]));
    EXPECT_FALSE(fs::exists(track_path(tracks[1])));
    const std::uint64_t sent = site->media_bytes_sent();
    ASSERT_LT(sent, list_bytes()) << "the second track ended before the output closed";

    // The next run: the saved track is in the collection, and the other one
    // asks only for what its part file lacks.
    const Finished next =
        run({"sync", "--json", "--skip-collected", "--folder", folder().string()});
    ASSERT_EQ(next.status, 0) << next.err;
    const auto events = json_lines(next.out);
    EXPECT_EQ(count_events(events, "skipped"), 1);
    EXPECT_EQ(count_events(events, "done"), 1);
    EXPECT_TRUE(holds_every_track());
    EXPECT_LT(site->media_bytes_sent() - sent, site->mp3_file(tracks[1]).size());
}

// What a folder holds, entry by entry: name, mode, mtime and bytes (but of
// the file nobody may read).
std::vector<std::string> folder_snapshot(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        struct stat facts {};
        ::lstat(entry.path().c_str(), &facts);
        const std::string name = entry.path().filename().string();
        entries.push_back(name + " " + std::to_string(facts.st_mode) + " " +
                          std::to_string(facts.st_mtim.tv_sec) + "." +
                          std::to_string(facts.st_mtim.tv_nsec) + " " +
                          (S_ISREG(facts.st_mode) && !name.starts_with("locked")
                               ? file_text(entry.path())
                               : std::string()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The import of the folder: the program says `summary` and leaves the folder as it was.
class ImportRunTest : public CliRunTest {
  protected:
    void expect_import(const std::string& summary) {
        const auto before = folder_snapshot(folder());
        const Finished imported = wait(start({"import", folder().string()}), 20s);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, summary + "\n");
        EXPECT_EQ(folder_snapshot(folder()), before);
    }
};

// A folder of tracks saved before this collection knew them: the import
// matches one by its own record of where it came from (renamed, so its name
// says nothing), one by the record of a track this collection saw resolved
// but never saved, the others (their records lost in a copy) by name; counts
// a stranger's file, passes over a link and a named pipe without blocking,
// and changes nothing in the folder. A sync with --skip-collected into
// another folder then moves no byte.
TEST_F(ImportRunTest, LearnsAFolderAndSkipCollectedMovesNoByteOfIt) {
    start_site();
    const std::string listed = site->list_page_address(5).str();
    const std::vector<DemoTrack> tracks = site->tracks(5);
    ASSERT_EQ(tracks.size(), 4u);
    // Saved by a run that kept another collection.
    extra_environment = {"XDG_DATA_HOME=" + (root.path() / "before").string()};
    ASSERT_EQ(run({"sync", "--folder", folder().string(), listed}).status, 0);
    extra_environment.clear();
    // This collection saw every track resolved and saved only the first, elsewhere.
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        site->set_fault("/" + tracks[i].media_id.str() + ".mp3", Fault::not_found);
    }
    ASSERT_EQ(run({"sync", "--folder", (root.path() / "seed").string(), listed}).status, 1);
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        site->set_fault("/" + tracks[i].media_id.str() + ".mp3", Fault::none);
    }

    const fs::path first = track_path(tracks[0]);
    const fs::path renamed = folder() / "renamed.mp3";
    fs::rename(first, renamed);  // its attributes go with it
    for (std::size_t i = 2; i < tracks.size(); ++i) {
        // A copy that kept the bytes and lost the attributes.
        const std::string bytes = file_text(track_path(tracks[i]));
        fs::remove(track_path(tracks[i]));
        std::ofstream(track_path(tracks[i]), std::ios::binary) << bytes;
    }
    std::ofstream(folder() / "stranger.mp3") << "not a track of the list";
    fs::create_symlink(renamed, folder() / "link.mp3");
    ASSERT_EQ(::mkfifo((folder() / "pipe.mp3").c_str(), 0600), 0);
    std::ofstream(folder() / "locked.mp3") << "unreadable";
    fs::permissions(folder() / "locked.mp3", fs::perms::none);
    // The locked file counts as unrecognised whether it could be read
    // (as root) or not.
    expect_import("导入 6 首：按来源 2，按文件名 2，未识别 2");

    const std::uint64_t moved = site->media_bytes_sent();
    site->clear_requests();
    const fs::path elsewhere = root.path() / "elsewhere";
    const Finished skipped =
        run({"sync", "--json", "--skip-collected", "--folder", elsewhere.string(), listed});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(count_events(json_lines(skipped.out), "skipped"), 4);
    EXPECT_EQ(site->media_bytes_sent(), moved);
    for (const RecordedRequest& request : site->requests()) {
        EXPECT_NE(request.server, "media") << request.target;
    }
}

// Files under the names of tracks the collection knows that hold no audio
// (empty, random bytes), one nobody may read, a named pipe and a link are
// never taken for the tracks: the import counts what it could not recognise,
// touches nothing, and a sync with --skip-collected still fetches every track.
TEST_F(ImportRunTest, TakesNoFileWithoutAudioForATrack) {
    start_site();
    const std::string listed = site->list_page_address(5).str();
    const std::vector<DemoTrack> tracks = site->tracks(5);
    ASSERT_EQ(tracks.size(), 4u);
    ASSERT_EQ(run({"list", listed}).status, 0);  // seen and resolved, never saved

    fs::create_directories(folder());
    std::ofstream(track_path(tracks[0]), std::ios::binary);
    std::string noise(8192, '\0');
    unsigned state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    std::ofstream(track_path(tracks[1]), std::ios::binary) << noise;
    ASSERT_EQ(::mkfifo(track_path(tracks[2]).c_str(), 0600), 0);
    const fs::path outside = root.path() / "outside.mp3";
    std::ofstream(outside, std::ios::binary) << site->mp3_file(tracks[3]);
    fs::create_symlink(outside, track_path(tracks[3]));
    std::ofstream(folder() / "locked.mp3", std::ios::binary) << site->mp3_file(tracks[3]);
    fs::permissions(folder() / "locked.mp3", fs::perms::none);
    // As root the locked file is read, and holds audio of no track's name.
    expect_import("导入 3 首：按来源 0，按文件名 0，未识别 3");

    const Finished synced = run({"sync", "--json", "--skip-collected", "--folder",
                                 (root.path() / "elsewhere").string(), listed});
    ASSERT_EQ(synced.status, 0) << synced.err;
    EXPECT_EQ(count_events(json_lines(synced.out), "skipped"), 0);
    EXPECT_EQ(site->media_bytes_sent(), list_bytes());
}

// A folder that is not there, or is no folder, stops the import before
// anything is recorded.
TEST_F(CliRunTest, ImportOfAFolderThatCannotBeReadGivesTwo) {
    start_site();
    fs::create_directories(folder());
    std::ofstream(root.path() / "plain") << "x";
    for (const fs::path& bad : {root.path() / "missing", root.path() / "plain"}) {
        const Finished refused = run({"import", folder().string(), bad.string()});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_THAT(refused.err, ::testing::HasSubstr("无法读取文件夹 " + bad.string()));
        EXPECT_EQ(refused.out, "");
    }
    const Finished none = run({"import"});
    EXPECT_EQ(none.status, 2);
}

// The playlist of a list: off unless asked, then named after the list page's
// title, in the list's order, and only of the tracks in the folder.
class PlaylistRunTest : public CliRunTest {
  protected:
    fs::path playlist(const std::string& name) const { return folder() / name; }
    std::vector<std::string> playlists() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            if (entry.path().extension() == ".m3u8") {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The list index page with `tracks`, its title replaced by `title` (code
    // page 936) or, when none, without a title element.
    void serve_list(const std::vector<DemoTrack>& tracks, std::optional<std::string> title) {
        std::string page = list_page(5, tracks);
        const std::size_t open = page.find("<title>");
        const std::size_t close = page.find("</title>");
        if (title) {
            page.replace(open + 7, close - open - 7, *title);
        } else {
            page.erase(open, close + 8 - open);
        }
        site->put_page(list_page_path(5).str(), std::move(page));
    }
    static std::string entry(const std::string& name, const std::string& file, int seconds) {
        return "#EXTINF:" + std::to_string(seconds) + "," + name + "\n" + file + "\n";
    }
    static mode_t new_file_mode() {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return 0666 & ~mask;
    }
};

TEST_F(PlaylistRunTest, IsOffByDefaultThenListsTheTracksInOrder) {
    // Frames of known length: 31 seconds of silence in each file.
    start_site({.tracks_per_page = 4, .mp3_size = 500000});
    ASSERT_EQ(run({"sync", "--folder", folder().string()}).status, 0);
    EXPECT_TRUE(playlists().empty());

    const Finished asked = run({"sync", "--playlist", "--folder", folder().string()});
    ASSERT_EQ(asked.status, 0) << asked.err;
    const std::string name = "舞曲列表 - 舞曲网.m3u8";
    EXPECT_THAT(asked.err, ::testing::HasSubstr("已保存播放列表：" + playlist(name).string()));
    ASSERT_EQ(playlists(), std::vector<std::string>{name});
    std::string expected = "#EXTM3U\n";
    for (const DemoTrack& track : site->tracks(5)) {
        expected += entry(track_name_from_page(track.name), track_path(track).filename(), 31);
    }
    EXPECT_EQ(file_text(playlist(name)), expected);
    struct stat facts {};
    ASSERT_EQ(::lstat(playlist(name).c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, new_file_mode());
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vellumix-")) << entry.path();
    }

    // The settings switch it on as well, and a list of the same title
    // replaces its own playlist.
    write_settings("[download]\nplaylist=true\n");
    fs::remove(track_path(site->tracks(5)[2]));
    const Finished set = run({"sync", "--json", "--folder", folder().string()});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(count_events(json_lines(set.out), "playlist_saved"), 1);
    EXPECT_EQ(file_text(playlist(name)), expected);  // the missing track fetched again
}

// Rows of one name save to " (2)" files; a track that failed is not listed;
// a new title gives a new file and leaves the old one; no title gives
// "播放列表.m3u8".
TEST_F(PlaylistRunTest, FollowsTheRowsAndTheTitle) {
    start_site();
    std::vector<DemoTrack> tracks = site->tracks(5);
    tracks[2].name = tracks[0].name;
    const std::string first = track_name_from_page(tracks[0].name);
    site->set_fault("/" + tracks[3].media_id.str() + ".mp3", Fault::not_found);
    serve_list(tracks, "\xC0\xCF\xB8\xE8");  // 老歌
    const Finished failed = run({"sync", "--playlist", "--folder", folder().string()});
    ASSERT_EQ(failed.status, 1) << failed.err;
    const std::string old_text =
        "#EXTM3U\n" + entry(first, first + ".mp3", 0) +
        entry(track_name_from_page(tracks[1].name), track_path(tracks[1]).filename(), 0) +
        entry(first, first + " (2).mp3", 0);
    EXPECT_EQ(file_text(playlist("老歌.m3u8")), old_text);

    site->set_fault("/" + tracks[3].media_id.str() + ".mp3", Fault::none);
    serve_list(tracks, "\xD0\xC2\xB8\xE8 / 2026");  // 新歌 / 2026
    ASSERT_EQ(run({"sync", "--playlist", "--folder", folder().string()}).status, 0);
    EXPECT_EQ(file_text(playlist("新歌 _ 2026.m3u8")),
              old_text +
                  entry(track_name_from_page(tracks[3].name), track_path(tracks[3]).filename(), 0));
    EXPECT_EQ(file_text(playlist("老歌.m3u8")), old_text);

    serve_list(tracks, std::nullopt);
    ASSERT_EQ(run({"sync", "--playlist", "--folder", folder().string()}).status, 0);
    EXPECT_EQ(file_text(playlist("播放列表.m3u8")), file_text(playlist("新歌 _ 2026.m3u8")));
    EXPECT_EQ(playlists(),
              (std::vector<std::string>{"播放列表.m3u8", "新歌 _ 2026.m3u8", "老歌.m3u8"}));
}

// What stands at the playlist's name: a link is replaced, never written
// through; a folder or a FIFO stays, and the run says so.
TEST_F(PlaylistRunTest, ReplacesALinkAndPassesOverAFolderOrFifo) {
    start_site();
    fs::create_directories(folder());
    const std::string name = "舞曲列表 - 舞曲网.m3u8";
    const fs::path outside = root.path() / "outside.txt";
    std::ofstream(outside) << "mine";
    fs::create_symlink(outside, playlist(name));
    ASSERT_EQ(run({"sync", "--playlist", "--folder", folder().string()}).status, 0);
    EXPECT_EQ(file_text(outside), "mine");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(playlist(name))));
    EXPECT_THAT(file_text(playlist(name)), ::testing::StartsWith("#EXTM3U\n#EXTINF:"));

    for (const bool fifo : {false, true}) {
        fs::remove(playlist(name));
        if (fifo) {
            ASSERT_EQ(::mkfifo(playlist(name).c_str(), 0600), 0);
        } else {
            fs::create_directory(playlist(name));
        }
        const Finished skipped =
            run({"sync", "--json", "--playlist", "--folder", folder().string()});
        ASSERT_EQ(skipped.status, 0) << skipped.err;
        EXPECT_EQ(count_events(json_lines(skipped.out), "playlist_skipped"), 1);
        EXPECT_THAT(skipped.err, ::testing::HasSubstr("没有保存播放列表"));
        EXPECT_EQ(fs::symlink_status(playlist(name)).type(),
                  fifo ? fs::file_type::fifo : fs::file_type::directory);
    }
}

}  // namespace
}  // namespace vx
