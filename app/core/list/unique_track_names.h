#pragma once

// The file name each row of the track list saves to. Two rows that are
// different tracks must not share a file, or the later body would silently
// replace the earlier track, and every round would fetch both again. Rows are
// one track when their names clean to the same file name and they have the
// same MP3 address; they share its file. Any other row whose name cleans to a
// name already given ("冲突?曲名" and "冲突*曲名", or one name with two links)
// gets " (2)" before ".mp3", the next " (3)", and so on, over the whole list.
//
// The numbering does not flip when the site adds a row above: a row keeps a
// name whose file in the folder records the row's MP3 address as where it
// came from; the names left go out in list order.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

struct ListedTrack {
    std::string name;         // as the list shows it, UTF-8
    std::string mp3_address;  // where its body is fetched from
};

// For each row of the current list, in order, the UTF-8 file name it uses;
// none where track_file_name gives none. A numbered name never equals any
// row's own clean name: such numbers are passed over. `folder` is where the
// tracks are saved; empty: the names go out in list order alone.
std::vector<std::optional<std::string>> unique_track_names(std::span<const ListedTrack> rows,
                                                           const std::filesystem::path& folder);

}  // namespace vx
