#include "app/window/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/collection/collection_file.h"
#include "app/core/places/folder_claim.h"
#include "app/core/places/program_directory.h"
#include "app/core/places/xdg_base_folder.h"
#include "app/settings/music_location.h"
#include "app/settings/settings_file.h"
#include "app/startup/created_event.h"
#include "app/window/desktop/bring_forward.h"
#include "app/window/desktop/desktop_file_name.h"
#include "app/window/desktop/desktop_seam.h"
#include "app/window/desktop/single_instance.h"
#include "app/window/main_window.h"
#include "app/window/qt_translation.h"
#include "app/window/window_folder_claims.h"
#include "app/window/window_folder_wait.h"
#include "app/words/translated.h"
#include "app/words/words_language.h"
#include "text/codepage.h"

namespace vx {
namespace {

constexpr const char* kFolderTakenMessage = QT_TRANSLATE_NOOP(
    "Application", "这个文件夹正被另一个 Vellumix（窗口或 sync）使用，下载文件夹没有更改。");
constexpr const char* kFolderNotLockedNote =
    QT_TRANSLATE_NOOP("Application", "无法锁定下载文件夹：同时运行的 sync 可能写入同一文件夹");

}  // namespace

int run_application(int argc, char** argv, const SiteAddresses& sites,
                    const std::function<void()>& once_running) {
    // Portable, this is the executable's folder; installed where the user
    // cannot write, the music folder's "Vellumix". A folder that cannot be
    // made shows as downloads that fail, as an unwritable folder always has.
    const ProgramFolders folders =
        choose_program_folders(process_folder_facts(desktop_music_location()));
    create_program_folders(folders);
    std::error_code error;
    std::filesystem::current_path(folders.program_dir, error);

    // The program takes no command line; handed to Qt, options such as
    // -platformpluginpath would load code from wherever they point.
    std::string program_name = argc > 0 && argv[0] != nullptr ? argv[0] : "vellumix";
    int qt_argc = 1;
    std::array<char*, 2> qt_argv = {program_name.data(), nullptr};
    // Plugins come from Qt's own folder only, never from the program's folder,
    // which may be one that others can write to. Set before construction for
    // the platform plugin loaded during it (Qt then puts the program's folder
    // back behind its own, so Qt's plugins win), and again after it for every
    // plugin loaded later.
    const QStringList qt_plugins{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    QCoreApplication::setLibraryPaths(qt_plugins);
    QApplication application(qt_argc, qt_argv.data());
    QCoreApplication::setLibraryPaths(qt_plugins);
    // Read once: the window keeps these choices and changes them with the file.
    Settings settings = read_settings();
    // The words in the language the settings choose (Chinese by default);
    // Qt's own texts in Chinese to match, English where that catalogue is
    // missing.
    const std::unique_ptr<QTranslator> english_words =
        words_in_english(chosen_words_language(settings.language)) ? install_english_words()
                                                                   : nullptr;
    const std::unique_ptr<QTranslator> qt_chinese = english_words ? nullptr : install_qt_chinese();
    // The task bar pairs the window, and the launcher signal, with the menu entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));

    // A second start for the same download folder (the settings' choice, else
    // the program's folder) brings the running window forward and ends here,
    // before it writes a skin file or asks for the version.
    auto instance = std::make_unique<SingleInstance>(
        runtime_dir_from_environment(), settings.download_folder.value_or(folders.program_dir));
    if (instance->start() == InstanceStart::already_running) {
        return 0;
    }
    // A sync run from cron has no runtime folder for a socket: the folder's
    // lock is what it and the window both hold.
    WindowFolderClaims claims(locks_dir_of(folders.data_dir));
    const std::filesystem::path start_folder =
        settings.download_folder.value_or(folders.program_dir);
    std::shared_ptr<const FolderClaim> claim = claims.claim(start_folder);
    MainWindow window(sites, folders.program_dir, std::move(settings),
                      collection_file_path(environment_text(std::getenv("XDG_DATA_HOME")),
                                           home_folder(std::getenv("HOME")), kCollectionFileName));
    // No lock at all (no data folder to hold one): the window still opens,
    // as its user asked, and says what that risks.
    if (claim->result() == FolderClaim::Result::unchecked) {
        window.add_start_note(translated_text("Application", kFolderNotLockedNote));
    }
    // A folder a sync holds: the window opens all the same, and its
    // Download all waits for that folder or another.
    WindowFolderWait folder_wait(window, claims);
    folder_wait.start_with(std::move(claim), start_folder);

    const std::optional<int> early_exit = run_created_event(
        folders, sites, desktop_startup_seam(), [] { QApplication::processEvents(); },
        window.settings().proxy);
    if (early_exit) {
        return *early_exit;
    }

    if (english_words) {
        window.let_buttons_fit_words();
    }
    window.show();
    window.fit_outer_size();
    // Only now: a start during the created event must not show the window early.
    instance->on_activate([&window] { bring_forward(window); });
    // Another download folder chosen: later starts for that folder come here.
    // Where another window already holds it, that one was asked forward and
    // this window keeps its claim. The old folder's claim goes once no
    // Download all writes there any more.
    window.on_download_folder_changed(
        [&window, &instance, &claims,
         &folder_wait](const std::filesystem::path& folder) -> std::optional<Text> {
            std::shared_ptr<const FolderClaim> moved_claim = claims.claim(folder);
            if (moved_claim->result() == FolderClaim::Result::held) {
                return translated_text("Application", kFolderTakenMessage);
            }
            folder_wait.moved(std::move(moved_claim));
            auto moved = std::make_unique<SingleInstance>(runtime_dir_from_environment(), folder);
            if (moved->start() == InstanceStart::already_running) {
                return std::nullopt;
            }
            instance = std::move(moved);
            instance->on_activate([&window] { bring_forward(window); });
            return std::nullopt;
        });
    if (once_running) {
        QTimer::singleShot(0, &window, once_running);
    }
    const int exit_code = application.exec();
    // Closing the window has already stopped the workers and waited for them;
    // this only catches an event loop that ended some other way.
    if (!window.shut_down_workers(std::chrono::milliseconds(100))) {
        // A worker that did not end in time must not keep the program alive;
        // the transfers write through temporary files, so no track file is
        // left half written by ending here.
        std::_Exit(exit_code);
    }
    return exit_code;
}

}  // namespace vx
