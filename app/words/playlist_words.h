#pragma once

// What saving a list's playlist says (UTF-8), the window's and the command
// line's alike.

#include <string>

#include "app/core/playlist/list_playlist.h"

namespace vx {

std::string playlist_note(const PlaylistSaving& saving);

}  // namespace vx
