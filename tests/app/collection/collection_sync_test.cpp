// The real program without a window against the demo site, with a FIFO where
// SQLite looks for a hot journal beside the user's collection: the run must
// neither wait on it nor lose it.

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
#include <vector>

#include "app/collection/collection_file.h"
#include "demo/demo_site.h"
#include "tests/support/child_wait.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

}  // namespace
}  // namespace vx
