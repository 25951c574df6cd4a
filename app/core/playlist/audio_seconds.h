#pragma once

// How long a saved track plays, as a playlist tells players.

#include <filesystem>

namespace vx {

// The whole seconds of audio in the MP3 file at `path`, read without writing
// and without following a link at the name; -1 when that is not known (no
// such regular file, or no audio TagLib can measure).
int audio_seconds(const std::filesystem::path& path);

}  // namespace vx
