#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// The freedesktop base-folder rule: the variable's value when it is an
// absolute path, else `home` followed by `home_fallback` (".config",
// ".local/share"); empty when neither gives an absolute folder. A relative
// value is invalid and ignored, as the rule asks; an unset variable is the
// empty value.
std::filesystem::path xdg_base_folder(std::string_view variable_value, std::string_view home,
                                      const std::filesystem::path& home_fallback);

// The user's home folder: `home_variable` ($HOME) when it is absolute, else
// the one the user database gives (a run from `env -i` or a bare cron job
// has no HOME); empty when neither is absolute.
std::string home_folder(const char* home_variable);

// The value of an environment variable as the rule reads it: unset is empty.
inline std::string_view environment_text(const char* value) {
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace vx
