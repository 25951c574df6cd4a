#pragma once

// Teaching the collection the tracks a folder already holds, such as files
// saved before the program kept a collection. Each ".mp3" directly in the
// folder (not in folders below it) that holds audio is matched by its own
// record of where it came from, when the file is the user's alone and the
// address it records is one a known track's page gave, else by its file name
// when exactly one track the collection knows would be saved under that name.
// A match is recorded as a save in that folder. The folder is only read: no
// link is followed, no entry but a regular file is opened, nothing in it is
// written, and the user's own files are not even marked as read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/collection/collection_store.h"
#include "text/unique_fd.h"

namespace vx {

// What an import found. Files that could not be read, or hold no audio,
// count as unrecognised.
struct ImportCount {
    int by_origin = 0;
    int by_name = 0;
    int unrecognised = 0;

    int total() const { return by_origin + by_name + unrecognised; }
};

// A folder named for an import, open for reading.
struct ImportFolder {
    std::filesystem::path path;  // absolute
    UniqueFd fd;
};

// Opens `path` for an import; the errno when it is no folder that can be read.
struct ImportFolderOpening {
    std::optional<ImportFolder> folder;
    int error = 0;
};
ImportFolderOpening open_import_folder(const std::filesystem::path& path);

// Reads each folder and records what it matches as saved at `now`, every
// save of the import in one transaction. None when the collection could not
// be read or written.
std::optional<ImportCount> import_folders(CollectionStore& store,
                                          std::span<const ImportFolder> folders, std::int64_t now);

}  // namespace vx
