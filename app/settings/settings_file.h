#pragma once

// The program's one settings file, read and written with QSettings. It holds
// only what goes beyond the original behaviour; every absent or invalid value
// means that behaviour. Every write makes the file 0600 in a 0700 folder
// when it is missing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/settings/settings.h"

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

// Every setting, from one reading of the file; the defaults without one.
Settings read_settings();

// Writes one count (1 to 8) under `key`; nothing when the file has no place.
void write_transfer_setting(std::string_view key, int count);

// Saves `folder` as the folder for the tracks; nothing when the file has no place.
void write_download_folder(const std::filesystem::path& folder);
// Writes the speed limit in KB/s (0: none); nothing when the file has no place.
void write_speed_limit(std::uint64_t kbps);

// A switch as the settings file gives it: "true" or "1" is on, "false" or "0"
// off (letter case aside); anything else, or none, means off.
bool setting_switch(std::optional<std::string_view> value);
// Nothing when the file has no place.
void write_all_pages(bool on);
// Saves the choice. A file that holds a password is made readable by its
// owner alone before the password goes in; nothing when the file has no place.
void write_proxy_choice(const ProxyChoice& choice);
// A settings file of the user's own whose proxy carries a user name and
// password, and that others may read (written by hand), made 0600. Its path
// when it was changed, to be told once; none otherwise.
std::optional<std::filesystem::path> make_password_settings_private();
// Saves `address` (valid_media_base); none removes the setting. Nothing when
// the file has no place.
void write_media_base(const std::optional<std::string>& address);
// Each writes one setting; nothing when the file has no place.
void write_skip_collected(bool skip);
void write_playlist(bool on);
void write_fix_tags(bool fix);
void write_language(std::string_view language);

inline constexpr std::string_view kWindowWidthKey = "window/width";
inline constexpr std::string_view kWindowHeightKey = "window/height";
inline constexpr std::string_view kWindowMaximizedKey = "window/maximized";

// A size is read only when both sides are there, from 1 to kMaxWindowSide.
inline constexpr int kMaxWindowSide = 16384;
// Nothing when the file has no place.
void write_window_placement(const WindowPlacement& placement);

}  // namespace vx
