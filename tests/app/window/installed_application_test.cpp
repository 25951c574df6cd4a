// Start-up as an installed program: the executable in a folder its user
// cannot write. The test copies itself into such a folder and runs the copy as
// a user who cannot write there: as nobody when the suite runs as root (for
// whom access() allows every folder), otherwise with the folder made read
// only. Run as root, it also runs the copy as root in a folder whose mode lets
// nobody write, which root could still write: installed all the same. The
// copy runs the whole program against the demo site, searches and downloads
// every track; the test then looks at what landed where.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/window/application.h"
#include "demo/auto_run.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "VX_INSTALLED_CHILD";
constexpr uid_t kNobody = 65534;

bool in_child() {
    return std::getenv(kChildVariable) != nullptr;
}

// The copy's side: the real start-up, in whatever folders it chooses, with the
// demo's automatic run pressing Search and Download all and closing the window
// once every row is done.
TEST(InstalledChild, RunsTheWholeFlow) {
    if (!in_child()) {
        GTEST_SKIP() << "runs only in the copy that the installed start-up test starts";
    }
    vx::DemoSite site;
    ASSERT_TRUE(site.serving());
    const fs::path home = std::getenv("HOME");
    std::string name = "vellumix";
    char* argv[] = {name.data(), nullptr};
    EXPECT_EQ(vx::run_application(1, argv, site.addresses(),
                                  vx::demo::auto_run((home / "window.png").string())),
              0);
    // Start-up made the tracks' folder the current one.
    EXPECT_EQ(fs::current_path(), home / "Tunes" / "Vellumix");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `program` with HOME at `home`, as nobody when we are root unless
// `stay_root`; the exit status, or -1 when it had to be killed.
int run_as_user(const fs::path& program, const fs::path& home, bool stay_root) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv(kChildVariable, "1", 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        if (chdir(home.c_str()) != 0) {
            _exit(126);
        }
        if (geteuid() == 0 && !stay_root &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(126);
        }
        execl(program.c_str(), program.c_str(), "--gtest_filter=InstalledChild.*",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Installs a copy of this test under a temporary "opt/vellumix/bin", runs it
// (as root when `as_root`, in a folder of mode 0555) and checks the folders.
void check_installed_run(bool as_root) {
    const vx::testing::TempFolder base;
    ASSERT_FALSE(base.path().empty());
    fs::permissions(base.path(), static_cast<fs::perms>(0755));
    const fs::path bin = base.path() / "opt" / "vellumix" / "bin";
    const fs::path program = bin / "vellumix";
    fs::create_directories(bin);
    fs::copy_file("/proc/self/exe", program);

    // The desktop names its own music folder, which the program must follow.
    const fs::path home = base.path() / "home";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    if (geteuid() == 0 && !as_root) {
        for (const fs::path& path : {home, home / ".config", home / ".config" / "user-dirs.dirs"}) {
            ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        }
    } else {
        fs::permissions(bin, static_cast<fs::perms>(0555));
    }

    const int exit_code = run_as_user(program, home, as_root);
    fs::permissions(bin, static_cast<fs::perms>(0755));  // so that the folder can go
    ASSERT_EQ(exit_code, 0);

    // Every track of the list index, and nothing else, in the music folder's Vellumix.
    const fs::path tracks = home / "Tunes" / "Vellumix";
    std::size_t mp3_files = 0;
    for (const auto& entry : fs::directory_iterator(tracks)) {
        EXPECT_EQ(entry.path().extension(), ".mp3") << entry.path();
        EXPECT_EQ(read_file(entry.path()).substr(0, 3), "ID3") << entry.path();
        ++mp3_files;
    }
    EXPECT_EQ(mp3_files, vx::DemoSite().tracks(5).size());
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "Tunes"), fs::directory_iterator()), 1);

    // The skin file and its engine in the per-user data folder.
    const fs::path data = home / ".local" / "share" / "vellumix";
    EXPECT_EQ(read_file(data / "{df6546sd4fwer}.she").substr(0, 4), ".SHE");
    EXPECT_TRUE(fs::exists(data / "system" / "libSkinH_EL.so"));
    EXPECT_FALSE(fs::exists(home / "Tunes{df6546sd4fwer}.she"));
    EXPECT_FALSE(fs::exists(home / "Tunes" / "Vellumix{df6546sd4fwer}.she"));

    // Nothing beside the executable.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.parent_path()), fs::directory_iterator()),
              1);
}

TEST(InstalledStartUp, TracksGoToTheMusicFolderAndTheSkinToTheDataFolder) {
    if (in_child()) {
        GTEST_SKIP();
    }
    check_installed_run(false);
}

TEST(InstalledStartUp, RootRunsAReadOnlyCopyAsInstalled) {
    if (in_child()) {
        GTEST_SKIP();
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, who may write in a folder of mode 0555";
    }
    check_installed_run(true);
}

}  // namespace
