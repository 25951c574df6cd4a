/*
 * Reads and writes the program's INI settings file through QSettings: the parallel transfer counts
 * and the download folder. Every function works out the file's path afresh from XDG_CONFIG_HOME
 * and HOME. When no path comes out, readers return defaults and writers do nothing. Counts pass
 * through parallel_count both when read and when written, and each writer syncs before returning.
 */
#include "app/window/settings_file.h"

#include <QSettings>
#include <QString>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/settings_file_path.h"

namespace vx {
namespace {

std::optional<QString> settings_path() {
    const auto path = settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    // An empty path from settings_file_path means there is no file to use.
    if (path.empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(path.string());
}

QString key_name(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

int read_count(const QSettings& settings, std::string_view key) {
    const QVariant value = settings.value(key_name(key));
    if (!value.isValid()) {
        // A missing key still goes through parallel_count, with nullopt, so the default comes from
        // the same place that checks a stored value.
        return parallel_count(std::nullopt);
    }
    const std::string text = value.toString().toStdString();
    return parallel_count(text);
}

}  // namespace

TransferSettings read_transfer_settings() {
    const auto path = settings_path();
    if (!path) {
        // Without a file, the default-constructed TransferSettings is returned.
        return {};
    }
    const QSettings settings(*path, QSettings::IniFormat);
    return {.parallel_downloads = read_count(settings, kParallelDownloadsKey),
            .parallel_resolves = read_count(settings, kParallelResolvesKey)};
}

std::optional<std::filesystem::path> read_download_folder() {
    const auto path = settings_path();
    if (!path) {
        return std::nullopt;
    }
    const QSettings settings(*path, QSettings::IniFormat);
    // A missing key reads as an empty string, which gives an empty path; that is not absolute, so
    // the result is nullopt.
    const std::filesystem::path folder(
        settings.value(key_name(kDownloadFolderKey)).toString().toStdString());
    // A relative path would depend on the current folder, which is the program's.
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    // Normalising folds something like "/a/./b/../c" into "/a/c" without touching the disk.
    return folder.lexically_normal();
}

void write_download_folder(const std::filesystem::path& folder) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    settings.setValue(key_name(kDownloadFolderKey), QString::fromStdString(folder.string()));
    // sync flushes the value to the file before the function returns.
    settings.sync();
}

void write_transfer_setting(std::string_view key, int count) {
    const auto path = settings_path();
    if (!path) {
        return;
    }
    QSettings settings(*path, QSettings::IniFormat);
    // The stored value is what parallel_count makes of the count's decimal text, the same route a
    // read takes.
    settings.setValue(key_name(key), parallel_count(std::to_string(count)));
    settings.sync();
}

}  // namespace vx
