#pragma once

// Every choice the settings file holds, as one value: read once when a front
// door starts and passed to what follows it. A choice the window's menu
// changes changes this value and the file together.

#include <filesystem>
#include <optional>
#include <string>

#include "app/core/run/transfer_settings.h"
#include "http/proxy_choice.h"

namespace vx {

// The window's normal size (its client area, in pixels) and whether it was
// maximised, once the user changed them; none of either before.
struct WindowPlacement {
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };
    std::optional<Size> size;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

// Absent or invalid values are the program's defaults.
struct Settings {
    TransferSettings transfers;
    // The folder for the tracks; none when unset, empty or not an absolute
    // path (the program's folder then holds them).
    std::optional<std::filesystem::path> download_folder;
    // Whether a search reads every page its list page's pager links to.
    bool all_pages = false;
    // None when absent or not understood.
    ProxyChoice proxy;
    // The media server, as written (spaces around it trimmed); none when
    // absent or empty. It may not be valid_media_base: the caller says so
    // rather than quietly using none.
    std::optional<std::string> media_base;
    // Whether Download all passes over tracks saved before.
    bool skip_collected = false;
    // Whether Download all and sync save the list's playlist beside its tracks.
    bool playlist = false;
    // Whether Download all makes code page 936 tags Unicode.
    bool fix_tags = false;
    // The words' language as written ("zh", "en" or "system"; spaces around
    // it trimmed, letters made small); none when absent or empty.
    std::optional<std::string> language;
    WindowPlacement window_placement;
};

}  // namespace vx
