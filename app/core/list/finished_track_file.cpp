/*
 * Finds the file of a finished row. It uses the path the row recorded when there is one; otherwise
 * it recomputes the name the download would give by running unique_track_names over every row of
 * the current list. The handle's generation must match the list's, so that a handle from a cleared
 * list never reads whatever row now has its index.
 */
#include "app/core/list/finished_track_file.h"

#include <string>
#include <variant>
#include <vector>

#include "app/core/list/unique_track_names.h"

namespace vx {

std::optional<std::filesystem::path> finished_track_file(const TrackList& tracks, RowHandle row,
                                                         const std::filesystem::path& folder) {
    // A stale handle or a row not in the done state gives none.
    if (row.generation != tracks.generation() ||
        !std::holds_alternative<TrackDone>(tracks.state(row.row))) {
        return std::nullopt;
    }
    // Where the row's track was saved, whatever the folder is now.
    if (const std::optional<TrackRow> track = tracks.row(row.row);
        track && track->handle == row && track->memory.saved_file) {
        return *track->memory.saved_file;
    }
    // The numbering runs over the whole list, so every name counts.
    std::vector<ListedTrack> listed;
    // The list's length is not asked for: rows are read from 0 until one is missing or belongs to
    // another generation.
    for (int index = 0;; ++index) {
        const std::optional<TrackRow> track = tracks.row(index);
        if (!track || track->handle.generation != row.generation) {
            break;
        }
        listed.push_back(ListedTrack{track->name.str(), track->mp3_address.str()});
    }
    if (row.row < 0 || row.row >= static_cast<int>(listed.size())) {
        return std::nullopt;
    }
    const auto file_names = unique_track_names(listed, folder);
    // The names come back in the same order as `listed`, so the row's index picks its own name;
    // the check above keeps it in range.
    const auto& file_name = file_names[static_cast<std::size_t>(row.row)];
    if (!file_name) {
        return std::nullopt;
    }
    return folder / *file_name;
}

}  // namespace vx
