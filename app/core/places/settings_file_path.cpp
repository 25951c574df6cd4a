/*
 * Builds the settings file's path from the config base folder, reading null variables as empty; an
 * empty base folder gives an empty path.
 */
#include "app/core/places/settings_file_path.h"

#include "app/core/places/xdg_base_folder.h"

namespace vx {

std::filesystem::path settings_file_path(const char* xdg_config_home, const char* home) {
    const std::filesystem::path config =
        xdg_base_folder(environment_text(xdg_config_home), environment_text(home), ".config");
    return config.empty() ? config : config / "vellumix" / "vellumix.conf";
}

}  // namespace vx
