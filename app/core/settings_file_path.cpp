/*
 * Builds the configuration file's path, vellumix/vellumix.conf, under the first argument when it
 * is absolute, else under an absolute home's .config, else returns an empty path.
 */
#include "app/core/settings_file_path.h"

namespace vx {

std::filesystem::path settings_file_path(const char* xdg_config_home, const char* home) {
    std::filesystem::path config;
    if (xdg_config_home != nullptr && std::filesystem::path(xdg_config_home).is_absolute()) {
        config = xdg_config_home;
    } else if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        config = std::filesystem::path(home) / ".config";
    } else {
        // A relative directory is skipped here, never resolved against the working directory.
        return {};
    }
    return config / "vellumix" / "vellumix.conf";
}

}  // namespace vx
