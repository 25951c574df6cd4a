#pragma once

// Where a finished track lies, for playing it or showing its folder.

#include <filesystem>
#include <optional>

#include "app/core/list/track_list.h"

namespace vx {

// The file `row`'s track was saved to: where the row says it was, else in
// `folder`, under the name the download gives it (numbered where names of
// the list clean alike); none for
// a row that is not done, one of a cleared list, or a name that gives no file
// name.
std::optional<std::filesystem::path> finished_track_file(const TrackList& tracks, RowHandle row,
                                                         const std::filesystem::path& folder);

}  // namespace vx
