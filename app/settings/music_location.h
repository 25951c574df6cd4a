#pragma once

#include <filesystem>

namespace vx {

// The desktop's music folder as xdg-user-dirs names it (Qt's music location);
// empty when the desktop names none.
std::filesystem::path desktop_music_location();

}  // namespace vx
