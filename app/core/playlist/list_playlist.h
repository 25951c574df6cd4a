#pragma once

// The playlist of the list the track list holds, saved beside its tracks
// after a run: one file per list title, listing in the list's order the rows
// whose saved file lies in that folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/playlist/playlist_text.h"

namespace vx {

// The playlist's file name for a list titled `title` (UTF-8), cleaned as a
// track's name is; "播放列表.m3u8" when the title leaves nothing.
std::string playlist_file_name(std::string_view title);

// An entry for each row of the list of `generation`, in order, whose saved
// file is a regular file directly in `folder`.
std::vector<PlaylistEntry> playlist_entries(const std::vector<TrackRow>& rows,
                                            const std::filesystem::path& folder);

struct PlaylistSaving {
    enum class Kind {
        written,
        // Something that is no regular file of the user's (a folder, a FIFO,
        // another user's file) holds the name: it is left as it is.
        in_the_way,
        failed,
    };
    Kind kind = Kind::failed;
    std::filesystem::path file;
    int system_error = 0;  // with failed: what the system said
};

// Writes the playlist of `tracks` into `folder`: written new as a hidden file
// of the user's and renamed over the name, so a reader finds the old list or
// the new, and a link at the name is replaced, never written through.
PlaylistSaving save_list_playlist(const TrackList& tracks, const std::filesystem::path& folder);

}  // namespace vx
