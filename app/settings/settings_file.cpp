/*
 * Reads and writes the program's INI settings file through QSettings, at the path settings_path
 * builds from HOME and XDG_CONFIG_HOME. read_settings opens the file once and turns each key into
 * a typed value through small readers that fall back to defaults on absent or unparsable text.
 * Every write goes through change_settings, which first makes the missing folders and an empty
 * 0600 file, then opens QSettings for one change and syncs it. A write carrying a proxy password
 * first narrows an existing file to its owner, and make_password_settings_private does the same
 * for a file that already holds a user name.
 */
#include "app/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/places/settings_file_path.h"
#include "app/core/places/xdg_base_folder.h"
#include "text/ascii_case.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

std::optional<QString> settings_path() {
    const std::string home = home_folder(std::getenv("HOME"));
    const auto path = settings_file_path(std::getenv("XDG_CONFIG_HOME"), home.c_str());
    // An empty path means there is no place for the file; readers then give defaults and writers
    // write nothing.
    if (path.empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(path.string());
}

QString key_name(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// An invalid QVariant (no such key) gives none, while a key present with empty text gives an empty
// string, so parsers can tell the two apart.
std::optional<std::string> read_text(const QSettings& settings, std::string_view key) {
    const QVariant value = settings.value(key_name(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

// An absent key reaches parallel_count as none, so the default is settled there, not here.
int read_count(const QSettings& settings, std::string_view key) {
    return parallel_count(read_text(settings, key));
}

// The missing folders on the way to `folder`, each made 0700, as the base
// folder rule asks; the program's own folder is narrowed to its owner too.
void make_private_folders(const std::filesystem::path& folder) {
    // Builds the path one part at a time; EEXIST counts as success so existing folders are passed
    // through, and any other failure returns before the chmod.
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return;
        }
    }
    // Only the last folder is narrowed, and only when lstat shows a real folder, not a link, owned
    // by this user with some group or other bit set.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::chmod(folder.c_str(), 0700);
    }
}

// The settings file as its owner alone may read it. Made 0600 when it does
// not exist yet, never through a link: QSettings replaces the file through a
// new one that keeps the old one's mode, so what it writes stays private. An
// existing file is narrowed when `private_now` (a password goes in). False
// when there is no file it could write.
bool settings_file_ready(const std::string& file, bool private_now) {
    make_private_folders(std::filesystem::path(file).parent_path());
    // O_EXCL with O_NOFOLLOW fails when anything, a link included, already sits at the path, so a
    // file made here is new and starts 0600.
    const int made =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::close(made);
        return true;
    }
    // Any error other than an existing file means no file can be written there, for instance
    // because a folder could not be made.
    if (errno != EEXIST) {
        return false;
    }
    // Without a password on the way, an existing file keeps its mode.
    if (!private_now) {
        return true;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO at that path, and fstat and fchmod then act
    // on this one descriptor.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Only a regular file owned by this user is narrowed; any other file, or a failed fchmod,
    // returns false and the password is not written.
    const bool narrowed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          info.st_uid == ::geteuid() && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return narrowed;
}

// The settings file, open for one change; nothing is written when the file
// has no place or could not be made private.
template <typename Change>
void change_settings(bool holds_password, Change change) {
    const auto path = settings_path();
    if (!path || !settings_file_ready(path->toStdString(), holds_password)) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    change(settings);
    // The change goes to disk at this sync, while the 0600 file made above still keeps its mode.
    settings.sync();
}

void write_value(std::string_view key, const QVariant& value) {
    change_settings(false, [&](QSettings& settings) { settings.setValue(key_name(key), value); });
}

bool read_switch(const QSettings& settings, std::string_view key) {
    return setting_switch(read_text(settings, key));
}

void write_switch(std::string_view key, bool on) {
    write_value(key, QString::fromLatin1(on ? "true" : "false"));
}

// Each count passes through parallel_count and the speed through speed_limit_kbps, which settle
// absent or bad text.
TransferSettings read_transfer_settings(const QSettings& settings) {
    return {.parallel_downloads = read_count(settings, kParallelDownloadsKey),
            .parallel_resolves = read_count(settings, kParallelResolvesKey),
            .connections_per_file = read_count(settings, kConnectionsPerFileKey),
            .max_download_kbps = speed_limit_kbps(read_text(settings, kMaxDownloadKbpsKey))};
}

std::optional<std::filesystem::path> read_download_folder(const QSettings& settings) {
    // An absent key gives an empty path, which is not absolute and so becomes none.
    const std::filesystem::path folder(
        settings.value(key_name(kDownloadFolderKey)).toString().toStdString());
    // A relative path would depend on the current folder, which is the program's.
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    // For example, /home/u/Music/../Tracks/ becomes /home/u/Tracks/.
    return folder.lexically_normal();
}

ProxyChoice read_proxy_choice(const QSettings& settings) {
    const auto text = read_text(settings, kProxyKey);
    // Text that parse_proxy_choice rejects gives the default choice, the same as a missing key.
    return text ? parse_proxy_choice(*text).value_or(ProxyChoice{}) : ProxyChoice{};
}

std::optional<std::string> read_media_base(const QSettings& settings) {
    // Only trimmed; whether it is a usable media base is left to the caller.
    const QString text = settings.value(key_name(kMediaBaseKey)).toString().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::optional<std::string> read_language(const QSettings& settings) {
    // For example, " EN " is read as "en"; the value is not checked against any list here.
    const QString text = settings.value(key_name(kLanguageKey)).toString().trimmed().toLower();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::optional<int> window_side(const QSettings& settings, std::string_view key) {
    bool ok = false;
    // toInt fails on text such as "800px" or an empty value; "0" or "20000" parse but fall outside
    // 1 to 16384 and give none.
    const int side = settings.value(key_name(key)).toString().trimmed().toInt(&ok);
    if (!ok || side < 1 || side > kMaxWindowSide) {
        return std::nullopt;
    }
    return side;
}

WindowPlacement read_window_placement(const QSettings& settings) {
    WindowPlacement placement;
    const auto width = window_side(settings, kWindowWidthKey);
    const auto height = window_side(settings, kWindowHeightKey);
    // A lone width or height is dropped, so a size is always both sides or nothing.
    if (width && height) {
        placement.size = WindowPlacement::Size{*width, *height};
    }
    const std::optional<std::string> maximized = read_text(settings, kWindowMaximizedKey);
    // The string_view points into `maximized`, which lives until this call returns.
    placement.maximized =
        setting_switch(maximized ? std::optional<std::string_view>(*maximized) : std::nullopt);
    return placement;
}

}  // namespace

Settings read_settings() {
    const auto path = settings_path();
    if (!path) {
        // Without a place, every field takes its default.
        return {};
    }
    const QSettings settings(*path, QSettings::IniFormat);
    return {.transfers = read_transfer_settings(settings),
            .download_folder = read_download_folder(settings),
            .all_pages = read_switch(settings, kAllPagesKey),
            .proxy = read_proxy_choice(settings),
            .media_base = read_media_base(settings),
            .skip_collected = read_switch(settings, kSkipCollectedKey),
            .playlist = read_switch(settings, kPlaylistKey),
            .fix_tags = read_switch(settings, kFixTagsKey),
            .language = read_language(settings),
            .window_placement = read_window_placement(settings)};
}

void write_download_folder(const std::filesystem::path& folder) {
    write_value(kDownloadFolderKey, QString::fromStdString(folder.string()));
}

// The file is narrowed only for a non-empty password; a user name alone does not trigger it.
void write_proxy_choice(const ProxyChoice& choice) {
    // A password is never written where others could read it.
    change_settings(!choice.password.empty(), [&](QSettings& settings) {
        settings.setValue(key_name(kProxyKey),
                          QString::fromStdString(proxy_choice_setting(choice)));
    });
}

std::optional<std::filesystem::path> make_password_settings_private() {
    const auto path = settings_path();
    if (!path) {
        return std::nullopt;
    }
    const std::string file = path->toStdString();
    // Owner and mode are checked through the opened descriptor, so fstat and fchmod see the same
    // file.
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        return std::nullopt;
    }
    struct stat info {};
    // Only the user's own regular file: someone else's is not ours to change.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0) {
        // The file is read a second time by path, and it is the user name, not the password, that
        // decides.
        const ProxyChoice choice = read_proxy_choice(QSettings(*path, QSettings::IniFormat));
        // A file already closed to group and others never gets here, so a repeat call gives none
        // and the path is reported once.
        if (!choice.user_name.empty() && ::fchmod(fd.get(), 0600) == 0) {
            return file;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> settings_file_in_use() {
    const auto path = settings_path();
    if (!path) {
        return std::nullopt;
    }
    // The path is given even when no file exists there yet.
    return std::filesystem::path(path->toStdString());
}

void write_media_base(const std::optional<std::string>& address) {
    change_settings(false, [&](QSettings& settings) {
        // None removes the key, so a later read gives none as well.
        if (address) {
            settings.setValue(key_name(kMediaBaseKey), QString::fromStdString(*address));
        } else {
            settings.remove(key_name(kMediaBaseKey));
        }
    });
}

void write_language(std::string_view language) {
    write_value(kLanguageKey,
                QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size())));
}

void write_skip_collected(bool skip) {
    write_switch(kSkipCollectedKey, skip);
}

void write_playlist(bool on) {
    write_switch(kPlaylistKey, on);
}

void write_fix_tags(bool fix) {
    write_switch(kFixTagsKey, fix);
}

void write_transfer_setting(std::string_view key, int count) {
    // The file gets parallel_count's value for `count`, not the raw number.
    write_value(key, parallel_count(std::to_string(count)));
}

bool setting_switch(std::optional<std::string_view> value) {
    // Only "true" in any case or exactly "1" is on; " 1" with a space and "yes" are both off.
    return value && (equal_ascii_nocase(*value, "true") || *value == "1");
}

void write_all_pages(bool on) {
    write_switch(kAllPagesKey, on);
}

void write_speed_limit(std::uint64_t kbps) {
    // The limit passes through speed_limit_kbps, and the result goes in as qulonglong so QVariant
    // keeps it as a number.
    write_value(kMaxDownloadKbpsKey,
                static_cast<qulonglong>(speed_limit_kbps(std::to_string(kbps))));
}

void write_window_placement(const WindowPlacement& placement) {
    change_settings(false, [&](QSettings& settings) {
        // Without a size, the old width and height stay in the file; only the maximised flag is
        // written every time.
        if (placement.size) {
            settings.setValue(key_name(kWindowWidthKey), placement.size->width);
            settings.setValue(key_name(kWindowHeightKey), placement.size->height);
        }
        settings.setValue(key_name(kWindowMaximizedKey),
                          placement.maximized ? QStringLiteral("true") : QStringLiteral("false"));
    });
}

}  // namespace vx
