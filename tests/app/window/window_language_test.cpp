// The window's words in the language its settings choose, as the program
// starts it: Chinese by default in every locale, English with
// [general] language=en, and `system` following the locale. Each start runs
// in a fresh copy of this test, since the locale Qt reads is the process's.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/window/application.h"
#include "app/window/control_names.h"
#include "app/window/main_window.h"
#include "tests/app/window/program_start.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildRoot = "VX_LANGUAGE_CHILD_ROOT";

// Whether every button shows its words whole, left to right without
// overlapping, right of the address box; then the window's outer size.
std::string layout_of(const MainWindow& window) {
    const auto* address = window.findChild<QWidget*>(control_names::kAddressBox);
    int left_edge = address ? address->geometry().right() : 0;
    bool fits = address != nullptr;
    for (const char* name : {control_names::kSearchButton, control_names::kPauseButton,
                             control_names::kStopButton, control_names::kDownloadAllButton}) {
        const auto* button = window.findChild<QPushButton*>(name);
        if (button == nullptr) {
            return "no button";
        }
        fits = fits && button->x() > left_edge &&
               button->fontMetrics().horizontalAdvance(button->text()) < button->width();
        left_edge = button->geometry().right();
    }
    fits = fits && left_edge < window.width();
    const QSize outer = window.frameGeometry().size();
    return std::string(fits ? "fits " : "cramped ") + std::to_string(outer.width()) + "x" +
           std::to_string(outer.height());
}

// The copy's side: the program starts with the settings and locale the
// parent gave, and writes the window's three button captions to a file.
TEST(WindowLanguageChild, WritesTheCaptions) {
    const char* root = std::getenv(kChildRoot);
    if (root == nullptr) {
        GTEST_SKIP() << "runs only in the copy that the window language test starts";
    }
    std::string captions;
    std::string layout;
    std::string name = "vellumix";
    char* argv[] = {name.data(), nullptr};
    const int status = run_application(
        1, argv, SiteAddresses{}, drive_then_close([&](MainWindow& window) {
            for (const char* button : {control_names::kSearchButton, control_names::kStopButton,
                                       control_names::kDownloadAllButton}) {
                const auto* found = window.findChild<QPushButton*>(button);
                captions += found ? found->text().toStdString() : "?";
                captions += '|';
            }
            layout = layout_of(window);
        }));
    remove_skin_file();
    EXPECT_EQ(status, 0);
    std::ofstream(fs::path(root) / "captions") << captions << "\n" << layout << "\n";
}

struct LanguageCase {
    const char* name;
    const char* setting;   // the [general] language line, or none
    const char* lang;      // LANG
    const char* language;  // LANGUAGE, or none
    const char* captions;
};

class WindowLanguage : public ::testing::TestWithParam<LanguageCase> {};

constexpr const char* kChinese = "搜索|停止|全部下载|";
constexpr const char* kEnglish = "Search|Stop|Download all|";

TEST_P(WindowLanguage, ShowsTheCaptionsInTheChosenLanguage) {
    const LanguageCase& one = GetParam();
    const testing::TempFolder scratch;
    const fs::path root = scratch.path();
    const pid_t child = fork();
    if (child == 0) {
        start_folders(root, root / "Tunes");
        if (one.setting != nullptr) {
            std::ofstream(root / "config" / "vellumix" / "vellumix.conf", std::ios::app)
                << "[general]\nlanguage=" << one.setting << "\n";
        }
        setenv(kChildRoot, root.c_str(), 1);
        setenv("LANG", one.lang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        if (one.language != nullptr) {
            setenv("LANGUAGE", one.language, 1);
        } else {
            unsetenv("LANGUAGE");
        }
        execl("/proc/self/exe", "window_language_test",
              "--gtest_filter=WindowLanguageChild.WritesTheCaptions", nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::ifstream in(root / "captions");
    std::string captions;
    std::string layout;
    std::getline(in, captions);
    std::getline(in, layout);
    EXPECT_EQ(captions, one.captions);
    // English words get the room they need; the window keeps its start size
    // in every language.
    const std::string start_size =
        std::to_string(MainWindow::kOuterWidth) + "x" + std::to_string(MainWindow::kOuterHeight);
    EXPECT_TRUE(layout.ends_with(" " + start_size)) << layout;
    if (std::string_view(one.captions) == kEnglish) {
        EXPECT_EQ(layout, "fits " + start_size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLanguage,
    ::testing::Values(
        LanguageCase{"default_english_locale", nullptr, "en_US.UTF-8", nullptr, kChinese},
        LanguageCase{"zh_english_locale", "zh", "en_US.UTF-8", nullptr, kChinese},
        LanguageCase{"en_c_locale", "en", "C.UTF-8", nullptr, kEnglish},
        LanguageCase{"system_english_locale", "system", "en_US.UTF-8", nullptr, kEnglish},
        LanguageCase{"system_c_locale", "system", "C.UTF-8", nullptr, kChinese},
        LanguageCase{"system_chinese_locale", "system", "zh_CN.UTF-8", nullptr, kChinese},
        LanguageCase{"system_language_first", "system", "zh_CN.UTF-8", "en_GB:zh_CN", kEnglish},
        LanguageCase{"unknown_setting", "klingon", "en_US.UTF-8", nullptr, kChinese}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace vx
