/*
 * Resolves base folders by the freedesktop rule, and the home folder from $HOME or, failing that,
 * the user database.
 */
#include "app/core/places/xdg_base_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vx {

namespace fs = std::filesystem;

fs::path xdg_base_folder(std::string_view variable_value, std::string_view home,
                         const fs::path& home_fallback) {
    if (fs::path value(variable_value); value.is_absolute()) {
        return value;
    }
    if (fs::path home_dir(home); home_dir.is_absolute()) {
        return home_dir / home_fallback;
    }
    return {};
}

std::string home_folder(const char* home_variable) {
    if (const fs::path home(environment_text(home_variable)); home.is_absolute()) {
        return home.string();
    }
    // sysconf returns -1 when it knows no size; 16384 bytes then starts the buffer.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small: it doubles, e.g. 16384, 32768 and on to 1048576,
    // where the loop stops.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // found stays null when there is no entry or the lookup failed; a relative pw_dir is refused
    // as a relative $HOME is.
    if (found == nullptr || found->pw_dir == nullptr || !fs::path(found->pw_dir).is_absolute()) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace vx
