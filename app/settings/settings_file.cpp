#include "app/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "app/core/places/settings_file_path.h"
#include "text/ascii_case.h"

namespace vx {
namespace {

std::optional<QString> settings_path() {
    const auto path = settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (path.empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(path.string());
}

QString key_name(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::optional<std::string> read_text(const QSettings& settings, std::string_view key) {
    const QVariant value = settings.value(key_name(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

int read_count(const QSettings& settings, std::string_view key) {
    return parallel_count(read_text(settings, key));
}

// The file as its owner alone may read it, made so when it does not exist
// yet. QSettings replaces the file through a new one that keeps these
// permissions, so the password never lies in a file others could read.
bool make_owner_only(const std::string& file) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const bool made = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return made;
}

void write_value(std::string_view key, const QVariant& value) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    settings.setValue(key_name(key), value);
    settings.sync();
}

}  // namespace

TransferSettings read_transfer_settings() {
    const auto path = settings_path();
    if (!path) {
        return {};
    }
    const QSettings settings(*path, QSettings::IniFormat);
    return {.parallel_downloads = read_count(settings, kParallelDownloadsKey),
            .parallel_resolves = read_count(settings, kParallelResolvesKey),
            .connections_per_file = read_count(settings, kConnectionsPerFileKey),
            .max_download_kbps = speed_limit_kbps(read_text(settings, kMaxDownloadKbpsKey))};
}

std::optional<std::filesystem::path> read_download_folder() {
    const auto path = settings_path();
    if (!path) {
        return std::nullopt;
    }
    const QSettings settings(*path, QSettings::IniFormat);
    const std::filesystem::path folder(
        settings.value(key_name(kDownloadFolderKey)).toString().toStdString());
    // A relative path would depend on the current folder, which is the program's.
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    return folder.lexically_normal();
}

void write_download_folder(const std::filesystem::path& folder) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    settings.setValue(key_name(kDownloadFolderKey), QString::fromStdString(folder.string()));
    settings.sync();
}

ProxyChoice read_proxy_choice() {
    const auto path = settings_path();
    if (!path) {
        return {};
    }
    const QSettings settings(*path, QSettings::IniFormat);
    const auto text = read_text(settings, kProxyKey);
    return text ? parse_proxy_choice(*text).value_or(ProxyChoice{}) : ProxyChoice{};
}

void write_proxy_choice(const ProxyChoice& choice) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    if (!choice.password.empty() && !make_owner_only(path->toStdString())) {
        return;  // a password is never written where others could read it
    }
    QSettings settings(*path, QSettings::IniFormat);
    settings.setValue(key_name(kProxyKey), QString::fromStdString(proxy_choice_setting(choice)));
    settings.sync();
}

bool read_skip_collected() {
    const auto path = settings_path();
    if (!path) {
        return false;
    }
    const QSettings settings(*path, QSettings::IniFormat);
    const std::optional<std::string> value = read_text(settings, kSkipCollectedKey);
    return setting_switch(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

void write_skip_collected(bool skip) {
    write_value(kSkipCollectedKey, QString::fromLatin1(skip ? "true" : "false"));
}

void write_transfer_setting(std::string_view key, int count) {
    write_value(key, parallel_count(std::to_string(count)));
}

bool setting_switch(std::optional<std::string_view> value) {
    return value && (equal_ascii_nocase(*value, "true") || *value == "1");
}

bool read_all_pages() {
    const auto path = settings_path();
    if (!path) {
        return false;
    }
    const QSettings settings(*path, QSettings::IniFormat);
    return setting_switch(read_text(settings, kAllPagesKey));
}

void write_all_pages(bool on) {
    write_value(kAllPagesKey, on ? QStringLiteral("true") : QStringLiteral("false"));
}

void write_speed_limit(std::uint64_t kbps) {
    write_value(kMaxDownloadKbpsKey,
                static_cast<qulonglong>(speed_limit_kbps(std::to_string(kbps))));
}

namespace {

std::optional<int> window_side(const QSettings& settings, std::string_view key) {
    bool ok = false;
    const int side = settings.value(key_name(key)).toString().trimmed().toInt(&ok);
    if (!ok || side < 1 || side > kMaxWindowSide) {
        return std::nullopt;
    }
    return side;
}

}  // namespace

WindowPlacement read_window_placement() {
    const auto path = settings_path();
    if (!path) {
        return {};
    }
    const QSettings settings(*path, QSettings::IniFormat);
    WindowPlacement placement;
    const auto width = window_side(settings, kWindowWidthKey);
    const auto height = window_side(settings, kWindowHeightKey);
    if (width && height) {
        placement.size = WindowPlacement::Size{*width, *height};
    }
    const std::optional<std::string> maximized = read_text(settings, kWindowMaximizedKey);
    placement.maximized =
        setting_switch(maximized ? std::optional<std::string_view>(*maximized) : std::nullopt);
    return placement;
}

void write_window_placement(const WindowPlacement& placement) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    if (placement.size) {
        settings.setValue(key_name(kWindowWidthKey), placement.size->width);
        settings.setValue(key_name(kWindowHeightKey), placement.size->height);
    }
    settings.setValue(key_name(kWindowMaximizedKey),
                      placement.maximized ? QStringLiteral("true") : QStringLiteral("false"));
    settings.sync();
}

}  // namespace vx
