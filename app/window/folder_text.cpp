/*
 * Writes a download folder for the window's texts, with a leading home folder shown as "~". The
 * menu item and the tooltip are built from that form. The two-argument form does the work, and the
 * one-argument form feeds it $HOME.
 */
#include "app/window/folder_text.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "app/words/translated.h"

namespace vx {

QString folder_for_display(const std::filesystem::path& folder, const std::filesystem::path& home) {
    const QString shown = QString::fromStdString(folder.string());
    if (home.empty() || !home.is_absolute()) {
        return shown;
    }
    // Normalising and stripping trailing slashes makes "/home/u/" match like "/home/u"; a home of
    // "/" ends up empty and is caught next.
    std::string home_path = home.lexically_normal().string();
    while (home_path.ends_with('/')) {
        home_path.pop_back();
    }
    const QString home_text = QString::fromStdString(home_path);
    if (home_text.isEmpty()) {
        return shown;  // a home of "/" would make every folder "~"
    }
    if (shown == home_text) {
        return QStringLiteral("~");
    }
    // The added "/" matches whole components only: with home "/home/u", "/home/u/Music" becomes
    // "~/Music", but "/home/u2" is left alone.
    if (shown.startsWith(home_text + QLatin1Char('/'))) {
        return QStringLiteral("~") + shown.mid(home_text.size());
    }
    return shown;
}

QString folder_for_display(const std::filesystem::path& folder) {
    const char* home = std::getenv("HOME");
    // An unset HOME passes an empty home, which leaves the folder as it is.
    return folder_for_display(folder, home != nullptr ? home : "");
}

QString choose_folder_item_text(const std::filesystem::path& folder) {
    QString shown = folder_for_display(folder);
    // A doubled "&" is drawn as one literal "&" in a menu.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return translated("FolderText", "更改下载文件夹…（当前：%1）").arg(shown);
}

QString download_folder_tip(const std::filesystem::path& folder) {
    return translated("FolderText", "下载到：") + folder_for_display(folder);
}

}  // namespace vx
