/*
 * Gathers the facts the folder choice depends on, as choose_program_folders takes them: the
 * executable's folder from the /proc/self/exe link, whether it can be written and its mode, the
 * home folder and $XDG_DATA_HOME. An unreadable link leaves the folder empty, and each later check
 * then skips it.
 */
#include "app/core/places/program_directory.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "app/core/places/xdg_base_folder.h"

namespace vx {

std::filesystem::path program_directory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path, not a guess, is returned; is_installed_location counts an empty folder as
    // installed.
    if (error) {
        return {};
    }
    return exe.parent_path();
}

FolderFacts process_folder_facts(const std::filesystem::path& music_location) {
    FolderFacts facts;
    facts.executable_dir = program_directory();
    facts.executable_dir_writable =
        !facts.executable_dir.empty() && folder_is_writable(facts.executable_dir);
    struct stat st {};
    if (!facts.executable_dir.empty() && ::stat(facts.executable_dir.c_str(), &st) == 0) {
        // A failed stat keeps FolderFacts' default 0755; the mask keeps only the permission and
        // special bits.
        facts.executable_dir_mode = st.st_mode & 07777;
    }
    facts.music_location = music_location;
    facts.home = home_folder(std::getenv("HOME"));
    facts.xdg_data_home = std::string(environment_text(std::getenv("XDG_DATA_HOME")));
    return facts;
}

}  // namespace vx
