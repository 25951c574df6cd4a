#include "app/core/places/program_folders.h"

#include "app/core/places/xdg_base_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace vx {

namespace fs = std::filesystem;

namespace {

fs::path absolute_or_empty(const fs::path& path) {
    return path.is_absolute() ? path : fs::path{};
}

// Whether `folder` is `root` or lies under it, by its parts (so /usr2 does not).
bool lies_under(const fs::path& folder, const fs::path& root) {
    auto at = folder.begin();
    for (const fs::path& part : root) {
        if (at == folder.end() || *at != part) {
            return false;
        }
        ++at;
    }
    return true;
}

// mkdir for every missing folder down to `folder`, each with `mode`; an
// existing folder keeps the mode its owner gave it. 0, or errno.
int make_folders(const fs::path& folder, mode_t mode) {
    fs::path built;
    for (const fs::path& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return error ? error.value() : ENOTDIR;
    }
    return 0;
}

}  // namespace

fs::path installed_program_dir(const fs::path& music_location, std::string_view home) {
    fs::path music = absolute_or_empty(music_location);
    if (music.empty()) {
        const fs::path home_dir = absolute_or_empty(fs::path(home));
        if (home_dir.empty()) {
            return {};
        }
        music = home_dir / "Music";
    }
    return music / kInstalledFolderName;
}

fs::path per_user_data_dir(std::string_view xdg_data_home, std::string_view home) {
    const fs::path data = xdg_base_folder(xdg_data_home, home, fs::path(".local") / "share");
    return data.empty() ? data : data / kDataFolderName;
}

bool is_installed_location(const fs::path& executable_dir, bool writable, unsigned mode) {
    constexpr unsigned kAnyWrite = 0222;
    return executable_dir.empty() || !writable || (mode & kAnyWrite) == 0 ||
           lies_under(executable_dir, "/usr") || lies_under(executable_dir, "/opt");
}

ProgramFolders choose_program_folders(const FolderFacts& facts) {
    ProgramFolders folders;
    folders.executable_dir = facts.executable_dir;
    folders.program_dir = facts.executable_dir;
    folders.data_dir = per_user_data_dir(facts.xdg_data_home, facts.home);
    if (!is_installed_location(facts.executable_dir, facts.executable_dir_writable,
                               facts.executable_dir_mode)) {
        return folders;
    }
    folders.installed = true;
    if (fs::path music = installed_program_dir(facts.music_location, facts.home); !music.empty()) {
        folders.program_dir = std::move(music);
    }
    folders.skin_dir = folders.data_dir;
    return folders;
}

bool folder_is_writable(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

int create_program_folders(const ProgramFolders& folders) {
    if (!folders.installed) {
        return 0;
    }
    // Tracks are ordinary music files beside the user's others.
    if (const int error = make_folders(folders.program_dir, 0755); error != 0) {
        return error;
    }
    // Per-user data folders are private, as the XDG base directory rules ask.
    return folders.skin_dir.empty() ? 0 : make_folders(folders.skin_dir, 0700);
}

}  // namespace vx
