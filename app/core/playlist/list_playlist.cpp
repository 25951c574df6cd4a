/*
 * Saves the track list's playlist into a download folder: the list's title gives the file name,
 * each row whose saved file is a regular file directly in that folder gives an entry with its
 * length, and playlist_text's bytes replace the file through a hidden file. A name held by
 * something that is not the user's regular file is refused before any entry is read.
 */
#include "app/core/playlist/list_playlist.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/core/list/track_file_name.h"
#include "app/core/playlist/audio_seconds.h"
#include "download/hidden_file.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".m3u8";
constexpr std::string_view kUntitled = "播放列表";

// lstat, so a link at the name is not followed and does not count as a file.
bool regular_file_here(const fs::path& file) {
    struct stat facts {};
    return ::lstat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

// A link or nothing at the name is fine: the rename replaces the link
// itself. Anything else that is not the user's own regular file stays.
bool in_the_way(const fs::path& file) {
    struct stat facts {};
    if (::lstat(file.c_str(), &facts) != 0) {
        return false;
    }
    if (S_ISLNK(facts.st_mode)) {
        return false;
    }
    return !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid();
}

}  // namespace

std::string playlist_file_name(std::string_view title) {
    // clean_file_name gives nothing when the title leaves no usable name, and the fixed untitled
    // name stands in.
    if (auto name = clean_file_name(title, kExtension)) {
        return *name;
    }
    return std::string(kUntitled) + std::string(kExtension);
}

std::vector<PlaylistEntry> playlist_entries(const std::vector<TrackRow>& rows,
                                            const fs::path& folder) {
    // Both sides are normalised, so a saved path such as folder/./a.mp3 still matches; a file in a
    // subfolder or elsewhere is skipped.
    const fs::path here = folder.lexically_normal();
    std::vector<PlaylistEntry> entries;
    for (const TrackRow& row : rows) {
        const auto& saved = row.memory.saved_file;
        if (!saved || saved->lexically_normal().parent_path() != here ||
            !regular_file_here(here / saved->filename())) {
            continue;
        }
        const fs::path file = here / saved->filename();
        // The entry holds only the file's name, relative to the playlist, and its length in
        // seconds or -1.
        entries.push_back({row.name.str(), saved->filename().string(), audio_seconds(file)});
    }
    return entries;
}

PlaylistSaving save_list_playlist(const TrackList& tracks, const fs::path& folder) {
    // The generation read here is the one whose rows are listed below.
    const std::uint64_t generation = tracks.generation();
    const fs::path file = folder / playlist_file_name(tracks.title());
    if (in_the_way(file)) {
        return {.kind = PlaylistSaving::Kind::in_the_way, .file = file};
    }
    const std::vector<PlaylistEntry> entries = playlist_entries(tracks.rows(generation), folder);
    // A nonzero result is passed on as the system error of a failed saving.
    const int error = replace_hidden_file(file, playlist_text(entries), usual_file_mode());
    if (error != 0) {
        return {.kind = PlaylistSaving::Kind::failed, .file = file, .system_error = error};
    }
    return {.kind = PlaylistSaving::Kind::written, .file = file};
}

}  // namespace vx
