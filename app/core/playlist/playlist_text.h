#pragma once

// The bytes of a list's playlist: extended M3U in UTF-8, which players read
// as such by its ".m3u8" name.

#include <span>
#include <string>

namespace vx {

struct PlaylistEntry {
    std::string name;  // the track's name as the list shows it (UTF-8)
    std::string file;  // the file's name, relative to the playlist's folder
    int seconds = -1;  // how long it plays; -1 when not known
};

// "#EXTM3U", then for each entry in order its "#EXTINF:<seconds>,<name>" line
// and its file's line; LF line ends and no byte order mark. Line breaks in a
// name become spaces, and a file whose name starts with "#" is given as
// "./#…", so that neither is read as a line of another kind.
std::string playlist_text(std::span<const PlaylistEntry> entries);

}  // namespace vx
