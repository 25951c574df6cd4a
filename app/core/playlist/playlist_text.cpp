/*
 * Builds extended M3U text from playlist entries: a header, then one #EXTINF line and one file
 * line for each entry.
 */
#include "app/core/playlist/playlist_text.h"

#include <algorithm>

namespace vx {
namespace {

std::string one_line(std::string text) {
    // Both CR and LF become spaces, so a name "a\r\nb" becomes "a  b" and stays on one line.
    std::ranges::replace(text, '\r', ' ');
    std::ranges::replace(text, '\n', ' ');
    return text;
}

}  // namespace

std::string playlist_text(std::span<const PlaylistEntry> entries) {
    std::string text = "#EXTM3U\n";
    for (const PlaylistEntry& entry : entries) {
        text += "#EXTINF:" + std::to_string(entry.seconds) + "," + one_line(entry.name) + "\n";
        text += (entry.file.starts_with('#') ? "./" : "") + one_line(entry.file) + "\n";
    }
    return text;
}

}  // namespace vx
