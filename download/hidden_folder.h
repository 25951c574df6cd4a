#pragma once

// Where a track's hidden files (part file, control file) live. Beside the
// track as a rule; but in a folder that group or others may write and that
// has no sticky bit, anyone who may write there could swap a part file for
// their own between its last check and its rename. There they live in a
// private folder of the user's beside the tracks, ".vellumix-<uid>" (mode
// 0700, made by us, never followed through a link), which a later run finds
// again to resume. It is reached through a descriptor held open, so that a
// neighbour who renames it, or puts a link at its name, cannot redirect it.

#include <filesystem>

#include "text/unique_fd.h"

namespace vx {

class HiddenFolder {
  public:
    // The place for `target`'s hidden files; failed() says when the folder
    // needs a private one and none could be made or trusted.
    explicit HiddenFolder(const std::filesystem::path& target);

    bool failed() const noexcept { return error_ != 0; }
    // Why: the errno of making the folder, or EEXIST when others hold every name for it.
    int error() const noexcept { return error_; }
    // Whether the hidden files live in a private folder.
    bool is_private() const noexcept { return static_cast<bool>(folder_fd_); }
    // The name whose hidden siblings are the track's hidden files: the track
    // itself, or its name in the private folder (a path through the held
    // descriptor, valid as long as this object lives).
    const std::filesystem::path& stand_in() const noexcept { return stand_in_; }

  private:
    UniqueFd folder_fd_;
    std::filesystem::path stand_in_;
    int error_ = 0;
};

// Whether others than the owner may add, rename or remove entries in the
// folder `folder_fd` names: group or others may write, and no sticky bit.
bool open_to_others(int folder_fd);

}  // namespace vx
