#pragma once

// Where the program keeps what it writes. Run from a folder its user can write
// (a build folder, an unpacked copy) it is portable: everything stays as the
// program has always had it. Installed (under /usr or /opt, or in a folder the
// user cannot write, or whose mode lets nobody write), the tracks go to the
// user's music folder and the skin file to the per-user data folder: nothing
// is ever written beside an installed program, even by root, who could.
// Start-up works these out once and hands them to whatever writes.

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

inline constexpr std::string_view kInstalledFolderName = "Vellumix";
inline constexpr std::string_view kDataFolderName = "vellumix";

// What the choice depends on, gathered by the caller so that the choice itself
// is a plain function.
struct FolderFacts {
    // The folder that holds the executable.
    std::filesystem::path executable_dir;
    // Whether the user may create files in it.
    bool executable_dir_writable = true;
    // Its permission bits; a folder whose mode lets nobody write is an
    // installed copy even for root, whom the mode does not stop.
    unsigned executable_dir_mode = 0755;
    // The desktop's music folder (xdg-user-dirs); empty when none is known.
    std::filesystem::path music_location;
    // $HOME and $XDG_DATA_HOME as the environment gives them; empty when unset.
    std::string home;
    std::string xdg_data_home;
};

struct ProgramFolders {
    bool installed = false;
    // The folder that holds the executable.
    std::filesystem::path executable_dir;
    // Where tracks and their part files land; the process's current folder.
    std::filesystem::path program_dir;
    // The per-user folder that holds the skin file in the installed mode;
    // empty in the portable mode (or with no absolute home), where the skin
    // file follows the current folder's path.
    std::filesystem::path skin_dir;
    // The per-user data folder ($XDG_DATA_HOME/vellumix) in either mode;
    // empty with no absolute home.
    std::filesystem::path data_dir;
};

// The music folder (or $HOME/Music when none is known) + "/Vellumix"; empty
// when neither is an absolute path.
std::filesystem::path installed_program_dir(const std::filesystem::path& music_location,
                                            std::string_view home);

// $XDG_DATA_HOME (when set and absolute, else $HOME/.local/share) +
// "/vellumix"; empty when neither gives an absolute path.
std::filesystem::path per_user_data_dir(std::string_view xdg_data_home, std::string_view home);

// Whether a program in `executable_dir` counts as installed: a folder under
// /usr or /opt, or one the user cannot write, or one whose mode gives nobody
// write permission. An empty folder (the system could not tell) counts too.
bool is_installed_location(const std::filesystem::path& executable_dir, bool writable,
                           unsigned mode);

// Portable unless the executable's folder counts as installed; an
// installed program with no absolute music folder or home keeps the
// executable's folder for its tracks, where the writes fail as they always
// would have, and one with no absolute data folder keeps the skin file's
// portable place.
ProgramFolders choose_program_folders(const FolderFacts& facts);

// Whether the process may create files in `folder` (access with W_OK).
bool folder_is_writable(const std::filesystem::path& folder);

// Creates the installed mode's folders when missing: the program's folder
// with mode 0755 and the skin folder with mode 0700 (both narrowed by the
// umask). Portable folders are the executable's own and are left alone.
// 0 once they are in place, else the system's error (errno) that stopped
// them: ENOTDIR when something else holds a folder's name.
int create_program_folders(const ProgramFolders& folders);

}  // namespace vx
