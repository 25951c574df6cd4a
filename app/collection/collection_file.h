#pragma once

// Where the collection lives and how its file is opened: made private where
// it is new, put aside where it is broken or where it or a file SQLite keeps
// beside it (-wal, -shm, -journal) is not a plain file of the user's, left
// alone where a later program wrote it. Its version and health are read
// without writing, so a later or broken file keeps its bytes and its WAL.
// Opening never fails the program: at worst it runs without a collection.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "app/collection/sqlite_handles.h"

namespace vx {

inline constexpr std::string_view kCollectionFileName = "collection.sqlite3";

// $XDG_DATA_HOME/vellumix/<file_name>, ~/.local/share standing in when the
// variable is unset or not absolute; empty when neither gives a folder.
std::filesystem::path collection_file_path(std::string_view xdg_data_home, std::string_view home,
                                           std::string_view file_name);

enum class CollectionStatus {
    opened,             // the file as it was, or a new one
    made_after_broken,  // the file was put aside (`put_aside`) and a new one made
    too_new,            // a later program's file: left untouched, no collection
    unavailable,        // no folder, or nothing could be opened: no collection
};

struct OpenedCollection {
    CollectionStatus status = CollectionStatus::unavailable;
    std::filesystem::path put_aside;  // the broken file's new name
    SqliteDb db;                      // null without a collection
};

// Opens `file` (its folder made 0700, the files 0600) in WAL mode with a busy
// timeout, at the current version. `now` (seconds since the epoch) names a
// file put aside: "<file>.broken-20261213-101500".
OpenedCollection open_collection_file(const std::filesystem::path& file, std::int64_t now);

// How long a write waits for another program's write before it gives up.
inline constexpr int kBusyTimeoutMs = 10000;

}  // namespace vx
