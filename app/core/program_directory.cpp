/*
 * Gathers the executable's folder, whether it can be written, $HOME and $XDG_DATA_HOME for
 * choosing the program's folders, reading unset variables as empty strings.
 */
#include "app/core/program_directory.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace vx {

namespace {

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::filesystem::path program_directory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // The current folder stands in; should that fail too, current_path sets error and returns
        // an empty path.
        return std::filesystem::current_path(error);
    }
    return exe.parent_path();
}

FolderFacts process_folder_facts(const std::filesystem::path& music_location) {
    FolderFacts facts;
    facts.executable_dir = program_directory();
    facts.executable_dir_writable = folder_is_writable(facts.executable_dir);
    facts.music_location = music_location;
    facts.home = environment_value("HOME");
    facts.xdg_data_home = environment_value("XDG_DATA_HOME");
    return facts;
}

}  // namespace vx
