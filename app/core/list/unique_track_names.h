#pragma once

// The file name each row of the track list saves to. Two rows whose names
// differ but clean to one file name ("冲突?曲名" and "冲突*曲名") must not share
// a file, or the later body would silently replace the earlier track: the
// later one gets " (2)" before ".mp3", the next " (3)", and so on. Rows whose
// names are identical are one track and keep sharing its file. The numbering
// runs over the whole list in its order, so the same list gives the same names
// whichever rows a run takes.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// For each name (code page 936) of the current list, in order, the UTF-8 file
// name its row uses; none where track_file_name gives none. A numbered name
// never equals any row's own clean name: such numbers are passed over.
std::vector<std::optional<std::string>> unique_track_names(std::span<const std::string> names);

}  // namespace vx
