#pragma once

// The program's one settings file, read and written with QSettings. It holds
// only what goes beyond the original behaviour; every absent or invalid value
// means that behaviour. Every write makes the file 0600 in a 0700 folder
// when it is missing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/core/run/transfer_settings.h"
#include "http/proxy_choice.h"

namespace vx {

inline constexpr std::string_view kParallelDownloadsKey = "network/parallel_downloads";
inline constexpr std::string_view kParallelResolvesKey = "network/parallel_resolves";
inline constexpr std::string_view kDownloadFolderKey = "download/folder";
inline constexpr std::string_view kConnectionsPerFileKey = "network/connections_per_file";
inline constexpr std::string_view kMaxDownloadKbpsKey = "network/max_download_kbps";
inline constexpr std::string_view kAllPagesKey = "search/all_pages";
inline constexpr std::string_view kProxyKey = "network/proxy";
inline constexpr std::string_view kSkipCollectedKey = "download/skip_collected";
inline constexpr std::string_view kPlaylistKey = "download/playlist";
inline constexpr std::string_view kMediaBaseKey = "site/media_base";
// QSettings reads an INI file's [general] section, in any letter case, as
// keys outside any group (and writes those under [General]).
inline constexpr std::string_view kLanguageKey = "language";

// Where the settings file is (whether or not it exists yet); none when the
// user has no home folder to keep it in.
std::optional<std::filesystem::path> settings_file_in_use();
inline constexpr std::string_view kFixTagsKey = "tags/fix_encoding";

// Read afresh at each call, so a choice holds from the next transfer on.
TransferSettings read_transfer_settings();

// Writes one count (1 to 8) under `key`; nothing when the file has no place.
void write_transfer_setting(std::string_view key, int count);

// The folder the settings name for the tracks; none when unset, empty or not
// an absolute path (the program's folder then holds them).
std::optional<std::filesystem::path> read_download_folder();

// Saves `folder` as the folder for the tracks; nothing when the file has no place.
void write_download_folder(const std::filesystem::path& folder);
// Writes the speed limit in KB/s (0: none); nothing when the file has no place.
void write_speed_limit(std::uint64_t kbps);

// A switch as the settings file gives it: "true" or "1" is on, "false" or "0"
// off (letter case aside); anything else, or none, means off.
bool setting_switch(std::optional<std::string_view> value);
// Whether a search reads every page its list page's pager links to.
bool read_all_pages();
// Nothing when the file has no place.
void write_all_pages(bool on);
// The proxy the settings choose: none when absent or not understood.
ProxyChoice read_proxy_choice();
// Saves the choice. A file that holds a password is made readable by its
// owner alone before the password goes in; nothing when the file has no place.
void write_proxy_choice(const ProxyChoice& choice);
// A settings file of the user's own whose proxy carries a user name and
// password, and that others may read (written by hand), made 0600. Its path
// when it was changed, to be told once; none otherwise.
std::optional<std::filesystem::path> make_password_settings_private();
// The media server the settings name, as written (spaces around it
// trimmed); none when absent or empty. It may not be valid_media_base: the
// caller says so rather than quietly using none.
std::optional<std::string> read_media_base();
// Saves `address` (valid_media_base); none removes the setting. Nothing when
// the file has no place.
void write_media_base(const std::optional<std::string>& address);
// Whether Download all passes over tracks saved before; off by default.
bool read_skip_collected();
void write_skip_collected(bool skip);
// Whether Download all and sync save the list's playlist beside its tracks;
// off by default.
bool read_playlist();
void write_playlist(bool on);
// Whether Download all makes code page 936 tags Unicode; off by default.
bool read_fix_tags();
void write_fix_tags(bool fix);

// The language the words are shown in, as written ("zh", "en" or "system";
// spaces around it trimmed, letters made small); none when absent or empty.
std::optional<std::string> read_language();
// Nothing when the file has no place.
void write_language(std::string_view language);

inline constexpr std::string_view kWindowWidthKey = "window/width";
inline constexpr std::string_view kWindowHeightKey = "window/height";
inline constexpr std::string_view kWindowMaximizedKey = "window/maximized";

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

// A size is read only when both sides are there, from 1 to kMaxWindowSide.
inline constexpr int kMaxWindowSide = 16384;
WindowPlacement read_window_placement();
// Nothing when the file has no place.
void write_window_placement(const WindowPlacement& placement);

}  // namespace vx
