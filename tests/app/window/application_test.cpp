// The whole start-up as the program runs it: the program's folder as the
// current directory, the skin installed and applied, the version check passed,
// the window shown, and a clean end when it is closed. Its own process, since
// run_application makes the one QApplication.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/window/application.h"
#include "app/window/control_names.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace {

namespace fs = std::filesystem;

// What the window looked like once it was shown.
struct Shown {
    std::string title;
    std::string address;
    fs::path current_dir;
    bool skinned = false;
    QStringList arguments;
    QStringList library_paths;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString platform;
};

std::optional<Shown> g_shown;

// Looks for the shown main window from inside the event loop, notes what it
// shows and closes it, as a user would; until then it looks again shortly.
void look_for_the_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->windowTitle().startsWith("Vellumix")) {
            continue;
        }
        const auto* box =
            widget->findChild<QLineEdit*>(QString::fromUtf8(vx::control_names::kAddressBox));
        g_shown = Shown{widget->windowTitle().toStdString(),
                        box != nullptr ? box->text().toStdString() : std::string(),
                        fs::current_path(),
                        !qApp->styleSheet().isEmpty(),
                        QCoreApplication::arguments(),
                        QCoreApplication::libraryPaths(),
                        QGuiApplication::layoutDirection(),
                        QGuiApplication::platformName()};
        widget->close();
        return;
    }
    QTimer::singleShot(20, qApp, look_for_the_window);
}

void watch_for_the_window() {
    QTimer::singleShot(20, qApp, look_for_the_window);
    // A window that never shows must not hang the suite.
    QTimer::singleShot(20'000, qApp, [] { QCoreApplication::exit(99); });
}
Q_COREAPP_STARTUP_FUNCTION(watch_for_the_window)

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StartUp, RunsInTheProgramsFolderSkinnedAndEndsWhenTheWindowCloses) {
    // The user's folders are this run's own: no settings of whoever runs the
    // suite, and no running window (a parallel run, say) that this start
    // would find holding its download folder and hand itself over to.
    const vx::testing::TempFolder data_dir;
    const vx::testing::TempFolder config_dir;
    const vx::testing::TempFolder runtime_dir;
    ASSERT_FALSE(data_dir.path().empty());
    ASSERT_FALSE(config_dir.path().empty());
    ASSERT_FALSE(runtime_dir.path().empty());
    setenv("XDG_DATA_HOME", data_dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_dir.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_dir.path().c_str(), 1);

    const fs::path program_dir = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path skin_file =
        program_dir.parent_path() / (program_dir.filename().string() + "{df6546sd4fwer}.she");
    fs::remove(skin_file);

    vx::DemoSite site;  // its update-notice page publishes this program's version
    // Options that Qt would take from a command line; the program takes none.
    // Honoured, the first would end the process for want of that platform,
    // and the others would look for plugins elsewhere and mirror the layout.
    std::string args[] = {"start_up_test", "-platform", "no-such-platform", "-platformpluginpath",
                          "/tmp/x",        "-style",    "windows",          "-reverse"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int exit_code =
        vx::run_application(static_cast<int>(argv.size()) - 1, argv.data(), site.addresses());

    EXPECT_EQ(exit_code, 0);
    ASSERT_TRUE(g_shown.has_value()) << "the window was never shown";
    EXPECT_EQ(g_shown->title, "Vellumix - 320kb音质下载软件永久免费 如失效联系作者！");
    EXPECT_EQ(g_shown->address, vx::list_index_address(site.addresses()).str());
    EXPECT_EQ(g_shown->current_dir, program_dir);
    EXPECT_TRUE(g_shown->skinned);
    EXPECT_EQ(g_shown->arguments, QStringList{"start_up_test"});
    EXPECT_EQ(g_shown->direction, Qt::LeftToRight);
    EXPECT_EQ(g_shown->platform, "offscreen");  // from the environment, which is fine
    // Plugins from Qt's own folder only: not the program's, not /tmp/x.
    EXPECT_EQ(g_shown->library_paths, QStringList{QLibraryInfo::path(QLibraryInfo::PluginsPath)});

    // The skin file lands beside the program's folder, the engine in the
    // per-user folder.
    EXPECT_EQ(read_file(skin_file).substr(0, 4), ".SHE");
    EXPECT_TRUE(fs::exists(data_dir.path() / "vellumix" / "system" / "libSkinH_EL.so"));
    // The collection is the user's, in the same folder.
    EXPECT_TRUE(fs::is_regular_file(data_dir.path() / "vellumix" / "collection.sqlite3"));

    fs::remove(skin_file);
}

}  // namespace
