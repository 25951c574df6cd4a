#pragma once

// For a test that starts the program as it runs (run_application) and
// drives it: the user's folders for the start, the main window it shows, and
// the skin file it leaves beside the program's folder.

#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "app/window/main_window.h"

namespace vx {

struct StartFolders {
    std::filesystem::path data_home;
    std::filesystem::path config_home;
    std::filesystem::path runtime;
};

// Data, settings and runtime folders under `root`, named in the environment,
// with a settings file that makes `download_folder` (made too) the download
// folder.
inline StartFolders start_folders(const std::filesystem::path& root,
                                  const std::filesystem::path& download_folder) {
    namespace fs = std::filesystem;
    const StartFolders folders{root / "data", root / "config", root / "runtime"};
    for (const fs::path& folder :
         {folders.data_home, folders.config_home / "vellumix", folders.runtime, download_folder}) {
        fs::create_directories(folder);
    }
    fs::permissions(folders.runtime, fs::perms::owner_all);
    setenv("XDG_DATA_HOME", folders.data_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folders.config_home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folders.runtime.c_str(), 1);
    std::ofstream(folders.config_home / "vellumix" / "vellumix.conf")
        << "[download]\nfolder=" << download_folder.string() << "\n";
    return folders;
}

// The visible main window; null before one shows.
inline MainWindow* shown_main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// What run_application is to run once the window shows: `drive` with the
// window, then the window closed, which ends the program. Where no window
// shows, the program ends with 98.
inline std::function<void()> drive_then_close(std::function<void(MainWindow&)> drive) {
    return [drive = std::move(drive)] {
        QTimer::singleShot(0, qApp, [drive] {
            MainWindow* window = shown_main_window();
            if (window == nullptr) {
                QApplication::exit(98);
                return;
            }
            drive(*window);
            window->close();
        });
    };
}

// The skin file a start writes beside the program's folder.
inline void remove_skin_file() {
    const std::filesystem::path program_dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::filesystem::remove(program_dir.parent_path() /
                            (program_dir.filename().string() + "{df6546sd4fwer}.she"));
}

}  // namespace vx
