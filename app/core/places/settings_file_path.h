#pragma once

#include <filesystem>

namespace vx {

// Where the settings file lives: $XDG_CONFIG_HOME/vellumix/vellumix.conf, with
// ~/.config standing in when the variable is unset or not absolute. Empty
// when neither gives an absolute folder. Either argument may be null.
std::filesystem::path settings_file_path(const char* xdg_config_home, const char* home);

}  // namespace vx
