#pragma once

// The track list's context menu: downloading, playing or showing the chosen
// rows, how many transfers run side by side, on how many connections a file
// may arrive, the speed limit, the folder the tracks land in, the selected
// rows' MP3 addresses, and a folder whose tracks the collection learns. It
// changes nothing in the window's layout.

#include <QMenu>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/run/live_transfer_settings.h"
#include "app/settings/settings.h"
#include "download/rate_limit.h"

namespace vx {

struct TrackListMenuContext {
    const TrackList& tracks;
    // The selected rows, in list order; those of a cleared list read nothing.
    std::vector<RowHandle> selected_rows;
    // The folder the tracks land in.
    std::filesystem::path download_folder;
    // Opens an address in the desktop's handler (a file manager for a folder).
    std::function<void(const QUrl&)> open_url;
    // The counts the running workers follow; a choice changes them at once.
    LiveTransferSettings& transfers;
    // The window's choices, which the menu shows and changes along with the
    // settings file.
    Settings& settings;
    // Download all of the selected rows alone.
    std::function<void()> download_selected;
    // The file of the row the menu is for, when that row is finished: "播放"
    // opens it and "打开所在文件夹" its folder, through `open_path`.
    std::optional<std::filesystem::path> finished_file;
    std::function<void(const std::filesystem::path&)> open_path;
    // Asks for another download folder and keeps it in the settings.
    std::function<void()> choose_folder;
    // Asks for a folder whose tracks the collection learns as saved; empty
    // when there is no collection.
    std::function<void()> import_folder;
    // The program's one speed limit: a new choice holds at once, for running
    // transfers too. None: only the settings file learns of it.
    RateLimit* speed_limit = nullptr;
};

// The menu, its choices wired to the window's settings and their file, the
// clipboard and `open_url`. Each choice menu shows the current choice checked.
std::unique_ptr<QMenu> make_track_list_menu(const TrackListMenuContext& context,
                                            QWidget* parent = nullptr);

// The MP3 addresses of `rows`, one per line, as shown (UTF-8). A row of a
// cleared list, one whose address holds a control character, and one whose
// address names no track are left out.
QString mp3_addresses_of(const TrackList& tracks, const std::vector<RowHandle>& rows);

}  // namespace vx
