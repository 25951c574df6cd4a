#pragma once

// Turning a track's name into a file name that can only ever land directly in
// the program's directory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "download/hidden_names.h"  // kMaxNameBytes

namespace vx {

// The UTF-8 file name, ".mp3" included, for the track named `name` (UTF-8;
// a byte that is no character becomes U+FFFD). Characters that file names may not hold become "_",
// leading and trailing spaces and dots go, and an over-long name is shortened at a character
// boundary. nullopt when nothing usable is left.
std::optional<std::string> track_file_name(std::string_view name);

}  // namespace vx
