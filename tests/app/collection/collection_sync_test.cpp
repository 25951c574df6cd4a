// The real program without a window against the demo site: with a FIFO where
// SQLite looks for a hot journal beside the user's collection, which the run
// must neither wait on nor lose; and with a collection an earlier version
// wrote, whose saves the run must still know.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_schema.h"
#include "app/collection/sqlite_handles.h"
#include "app/core/list/track_name.h"
#include "demo/demo_site.h"
#include "tests/support/child_wait.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"
#include "text/utf8_char.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kOtherName = "夜店舞曲 Remix 第一首";
// "/play/%E5" and 音 in code page 936.
constexpr std::string_view kOtherIdentity = "http://other.test/play/%E5\xD2\xF4.htm";
constexpr std::string_view kOtherIdentityKept = "http://other.test/play/%25E5%D2%F4.htm";

// Runs the program on `site` with `arguments` and `environment`, standard
// error into `err`; its exit status, or -1 once killed after `limit`.
int run_program(const DemoSite& site, std::vector<std::string> arguments,
                std::vector<std::string> environment, const fs::path& err,
                std::chrono::seconds limit) {
    const SiteAddresses sites = site.addresses();
    arguments.insert(arguments.begin(), {VX_PROGRAM_ON_SITE, sites.catalogue_base.str(),
                                         sites.media_base.str(), sites.author_base.str()});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    // SIGTERM was not enough for the run this guards against: it is killed.
    const std::optional<int> ended = testing::wait_within(pid, limit);
    if (!ended) {
        return -1;
    }
    const int status = *ended;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CollectionSync, AFifoAtTheJournalNeitherHoldsTheRunNorIsLost) {
    testing::TempFolder root;
    const DemoSite site(DemoSiteOptions{.tracks_per_page = 4});
    ASSERT_TRUE(site.serving());
    const fs::path home = root.path() / "home";
    const fs::path data_home = root.path() / "data";
    const fs::path file = data_home / "vellumix" / kCollectionFileName;
    ASSERT_TRUE(open_collection_file(file, 0).db);
    const fs::path journal(file.string() + "-journal");
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    struct stat planted {};
    ASSERT_EQ(::lstat(journal.c_str(), &planted), 0);
    fs::create_directories(home);

    const fs::path err = root.path() / "sync.err";
    const int status =
        run_program(site, {"sync", "--folder", (root.path() / "tracks").string()},
                    {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                     "XDG_DATA_HOME=" + data_home.string(), "PATH=/usr/bin:/bin", "LANG=C"},
                    err, 10s);
    std::ifstream err_in(err, std::ios::binary);
    const std::string err_text{std::istreambuf_iterator<char>(err_in), {}};
    ASSERT_EQ(status, 0) << err_text;

    // A new collection holds the run; the FIFO went aside with the old one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    bool fifo_kept = false;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name.starts_with("collection.sqlite3.broken-") && name.ends_with("-journal") &&
            ::lstat(entry.path().c_str(), &info) == 0) {
            fifo_kept = S_ISFIFO(info.st_mode) && info.st_ino == planted.st_ino;
        }
    }
    EXPECT_TRUE(fifo_kept);
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char character = utf8_char_at(text, at);
        if (!character.valid) {
            return false;
        }
        at += character.length;
    }
    return true;
}

SqliteDb open_db(const fs::path& file) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    return SqliteDb(raw);
}

// Every (key, name) that `sql` selects.
std::vector<std::pair<std::string, std::string>> pairs(sqlite3* db, const char* sql) {
    std::vector<std::pair<std::string, std::string>> found;
    Statement read(db, sql);
    while (read.step() == SQLITE_ROW) {
        found.emplace_back(read.text(0), read.text(1));
    }
    return found;
}

// Makes the collection at `file` what an earlier version wrote: the same
// tables, names in code page 936, and version 4. It also holds a saved track
// of another site, whose identity has bytes that are no UTF-8 and a "%", and
// a last list of its own (a run without a window keeps none).
void write_as_version_4(const fs::path& file) {
    const SqliteDb db = open_db(file);
    ASSERT_TRUE(db);
    ASSERT_TRUE(execute(db.get(), "BEGIN"));
    const auto names = pairs(db.get(), "SELECT id, name FROM tracks");
    ASSERT_FALSE(names.empty());
    Statement write(db.get(), "UPDATE tracks SET name = ? WHERE id = CAST(? AS INTEGER)");
    for (const auto& [id, name] : names) {
        ASSERT_TRUE(write.bind(1, utf8_to_cp936(name)).bind(2, id).run());
        write.reset();
    }
    Statement other(db.get(),
                    "INSERT INTO tracks(identity, name, list_address, first_seen, last_seen) "
                    "VALUES(?, ?, 'http://other.test/list.htm', 1, 1)");
    ASSERT_TRUE(other.bind(1, kOtherIdentity).bind(2, utf8_to_cp936(kOtherName)).run());
    Statement row(db.get(),
                  "INSERT INTO last_list_rows VALUES(0, ?, ?, '', 1, 0, NULL, '', 0, '', '', 0)");
    ASSERT_TRUE(row.bind(1, utf8_to_cp936(kOtherName)).bind(2, kOtherIdentity).run());
    ASSERT_TRUE(execute(db.get(),
                        "INSERT INTO saves(track, folder, file_name, size, validator, saved_at, "
                        "mp3_address) SELECT id, '/m', 'x.mp3', 1, '', 1, 'http://m.test/x.mp3' "
                        "FROM tracks WHERE list_address = 'http://other.test/list.htm';"
                        "INSERT INTO last_list VALUES(1, 'http://other.test/list.htm');"
                        "DROP TABLE track_addresses; PRAGMA user_version = 4; COMMIT"));
}

TEST(CollectionSync, AVersionFourCollectionKeepsItsSavesAndShowsItsNamesInUtf8) {
    testing::TempFolder root;
    DemoSite site(DemoSiteOptions{.tracks_per_page = 4});
    ASSERT_TRUE(site.serving());
    const fs::path home = root.path() / "home";
    const fs::path data_home = root.path() / "data";
    const fs::path file = data_home / "vellumix" / kCollectionFileName;
    fs::create_directories(home);
    const std::vector<std::string> environment = {
        "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_DATA_HOME=" + data_home.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    const std::string folder = (root.path() / "tracks").string();
    const fs::path err = root.path() / "sync.err";

    ASSERT_EQ(run_program(site, {"sync", "--folder", folder}, environment, err, 20s), 0)
        << file_text(err);
    write_as_version_4(file);

    const std::uint64_t moved = site.media_bytes_sent();
    site.clear_requests();
    ASSERT_EQ(
        run_program(site, {"sync", "--skip-collected", "--folder", folder}, environment, err, 20s),
        0)
        << file_text(err);
    // Every save was known: no track was even asked for.
    EXPECT_EQ(site.media_bytes_sent(), moved);
    for (const RecordedRequest& request : site.requests()) {
        EXPECT_NE(request.server, "media") << request.target;
    }

    // Each name reads as UTF-8, the text the command line printed for it.
    const std::string said = file_text(err);
    const SqliteDb db = open_db(file);
    ASSERT_TRUE(db);
    Statement version(db.get(), "PRAGMA user_version");
    ASSERT_EQ(version.step(), SQLITE_ROW);
    EXPECT_EQ(version.integer(0), kCollectionVersion);
    version.reset();
    for (const DemoTrack& track : site.tracks(5)) {
        const std::string name = track_name_from_page(track.name.view());
        EXPECT_NE(said.find("已下载过  " + name + "\n"), std::string::npos) << name;
        Statement read(db.get(), "SELECT name FROM tracks WHERE identity = ?");
        read.bind(1, site.addresses().catalogue_base.str() + track.link.str());
        ASSERT_EQ(read.step(), SQLITE_ROW) << name;
        EXPECT_EQ(read.text(0), name);
    }
    for (const char* sql :
         {"SELECT identity, name FROM tracks", "SELECT link, name FROM last_list_rows"}) {
        const auto names = pairs(db.get(), sql);
        EXPECT_FALSE(names.empty()) << sql;
        for (const auto& [key, name] : names) {
            EXPECT_TRUE(valid_utf8(name)) << sql << " " << key;
        }
    }
    // The other site's track: its name converted, its identity kept byte for
    // byte through an escape that reads back.
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs other = {{std::string(kOtherIdentityKept), std::string(kOtherName)}};
    EXPECT_EQ(pairs(db.get(),
                    "SELECT identity, name FROM tracks WHERE list_address = "
                    "'http://other.test/list.htm'"),
              other);
    EXPECT_EQ(pairs(db.get(), "SELECT link, name FROM last_list_rows"), other);
}

}  // namespace
}  // namespace vx
