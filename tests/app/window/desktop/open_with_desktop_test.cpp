// Opening a file through a stand-in xdg-open put first on PATH: what it was
// given, and what its exit codes make the program say.

#include "app/window/desktop/open_with_desktop.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Text cp936(std::string_view utf8) {
    return Text(utf8_to_cp936(utf8));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class OpenWithDesktopTest : public ::testing::Test {
  protected:
    OpenWithDesktopTest() : path_("PATH", (bin_.path()).string()) {}

    // A stand-in launcher that notes its argument, then runs `ending`.
    void install_launcher(const std::string& ending) {
        const fs::path script = bin_.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record().string() << "'\n"
                              << ending << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path record() const { return files_.path() / "given"; }
    std::string given() const {
        std::ifstream in(record(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Opens `target` and waits until the launcher has ended and its report,
    // if any, has come.
    std::optional<Text> open_and_wait(const fs::path& target) {
        std::optional<Text> report;
        {
            DesktopOpener opener([&](const Text& message) { report = message; });
            opener.open(target);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!report && !fs::exists(record()) &&
                   std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            // Past the launcher's start: let its exit arrive.
            const auto settle = std::chrono::steady_clock::now() + 300ms;
            while (!report && std::chrono::steady_clock::now() < settle) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
        return report;
    }

    testing::TempFolder bin_;
    testing::TempFolder files_;
    ScopedEnv path_;
};

TEST_F(OpenWithDesktopTest, ExitCodesDecideWhatIsSaid) {
    const fs::path track = files_.path() / "a.mp3";
    const struct {
        std::string ending;
        std::optional<std::string_view> first_line;
    } cases[] = {
        {"exit 0", std::nullopt},
        {"exit 2", "无法打开：找不到文件"},
        {"exit 3", "无法打开：没有可用的程序"},
        {"exit 4", "无法打开：没有可用的程序"},
        {"kill -9 $$", "无法打开：没有可用的程序"},
    };
    for (const auto& c : cases) {
        fs::remove(record());
        install_launcher(c.ending);
        const std::optional<Text> report = open_and_wait(track);
        EXPECT_EQ(given(), track.string()) << c.ending;
        if (!c.first_line) {
            EXPECT_FALSE(report) << c.ending;
            continue;
        }
        ASSERT_TRUE(report) << c.ending;
        EXPECT_EQ(*report, cp936(std::string(*c.first_line) + "\n" + track.string())) << c.ending;
    }
}

TEST_F(OpenWithDesktopTest, NoLauncherOnPathIsSaid) {
    const fs::path folder = files_.path() / "下载";
    const std::optional<Text> report = open_and_wait(folder);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, cp936("无法打开：没有可用的程序\n" + folder.string()));
}

TEST_F(OpenWithDesktopTest, TheLauncherGetsTheWholeAbsolutePath) {
    install_launcher("exit 0");
    const fs::path chinese = files_.path() / "舞曲 名称.mp3";
    EXPECT_FALSE(open_and_wait(chinese));
    EXPECT_EQ(given(), chinese.string());

    // A relative name that looks like an option reaches it as a path.
    fs::remove(record());
    const fs::path before = fs::current_path();
    fs::current_path(files_.path());
    EXPECT_FALSE(open_and_wait("-n.mp3"));
    fs::current_path(before);
    EXPECT_EQ(given(), (files_.path() / "-n.mp3").string());
}

}  // namespace
}  // namespace vx
