#pragma once

#include <filesystem>

#include "app/core/program_folders.h"

namespace vx {

// The folder that holds the running executable (from /proc/self/exe); the
// current folder when the system cannot tell.
std::filesystem::path program_directory();

// The facts about this process that the choice of folders depends on: the
// executable's folder, whether the user can write it, $HOME and
// $XDG_DATA_HOME; with `music_location` as the desktop gives it.
FolderFacts process_folder_facts(const std::filesystem::path& music_location);

}  // namespace vx
