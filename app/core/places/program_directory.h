#pragma once

#include <filesystem>

#include "app/core/places/program_folders.h"

namespace vx {

// The folder that holds the running executable (from /proc/self/exe); empty
// when the system cannot tell, which start-up then treats as installed rather
// than guess from the current folder.
std::filesystem::path program_directory();

// The facts about this process that the choice of folders depends on: the
// executable's folder, whether the user can write it and its mode, $HOME and
// $XDG_DATA_HOME; with `music_location` as the desktop gives it. Read once,
// by start-up.
FolderFacts process_folder_facts(const std::filesystem::path& music_location);

}  // namespace vx
