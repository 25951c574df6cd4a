#pragma once

// The one way the hidden files beside a track (part file, control file) are
// opened. Anyone who may write to the download folder could plant something
// at a hidden name: a named pipe that would block a reader, a link that would
// lead writes elsewhere, a file of their own with chosen bytes. So a hidden
// file is used only when it is a regular file of ours, with one link and
// writable by nobody else; anything else is never followed, read or blocked
// on: its name is removed when we may remove it, else it is passed over, and
// a fresh file takes its place.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/trusted_file.h"
#include "text/unique_fd.h"
#include "text/write_all.h"

namespace vx {

// How often a hidden file's name is looked at again when it keeps changing
// under us: a neighbour who keeps planting at it, or another transfer moving
// its finished part file into place.
inline constexpr int kOpenAttempts = 4;

struct HiddenFileOpening {
    UniqueFd fd;        // open for reading and writing, positioned at the start
    bool kept = false;  // an earlier file of ours, bytes and all; else a new empty one
    int error = 0;      // when it failed on a system call: its errno, for the words a user reads

    bool ok() const noexcept { return static_cast<bool>(fd); }
};

// Opens the hidden file at `path`: the one there when it can be trusted, else
// a new one (mode 0600, made with O_EXCL). Fails only when the
// entry there is untrusted and cannot be removed, or the folder refuses.
HiddenFileOpening open_hidden_file(const std::filesystem::path& path);

// The bytes of the hidden file at `path` when it is there, trusted and at most
// `max_bytes` long; none otherwise. An untrusted entry is removed when we may.
std::optional<std::string> read_hidden_file(const std::filesystem::path& path,
                                            std::size_t max_bytes);

// Removes the hidden file at `path` (the name only: a link is not followed).
// 0 when nothing is there any more, else the errno of the removal.
int remove_hidden_file(const std::filesystem::path& path);

// Writes `bytes` to a new file in the same folder and renames it over `path`,
// so that a reader finds the old bytes or the new, never a mix, and whatever
// stood at `path` is replaced, not written through. The new file has `mode`.
// 0 when it is in place, else the errno of the step that failed.
int replace_hidden_file(const std::filesystem::path& path, std::string_view bytes,
                        mode_t mode = 0600);

// The suffixes of a track's hidden files: its part file and the control file
// that vouches for the part file's bytes.
inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kControlSuffix = ".control";
// What earlier versions kept beside a part file instead of a control file.
// Their part files are not trusted; these are only cleared away.
inline constexpr std::array<std::string_view, 2> kOldSideSuffixes = {".validators", ".ranges"};

// The hidden file beside `target` with one of those suffixes: "." + its name
// + suffix, unless someone else's entry holds one of the track's hidden names
// (in a folder that others may write); then every hidden file of the track is
// "." + its name + "." + the user's id + suffix, which the next run finds
// again as long as that entry stays.
std::filesystem::path hidden_sibling(const std::filesystem::path& target, std::string_view suffix);

// Makes the finished body in `fd` durable (fsync), gives it the mode any new
// file gets here (0666 less the umask), then checks that `part` still names
// it, with no other link. The last thing before its origin is recorded and it
// is renamed: nothing else touches the file after the check. 0, or the errno
// of the step that failed (EBUSY: `part` no longer names the file written).
int seal_track_file(int fd, const std::filesystem::path& part);

struct TrackFileMove {
    int error = 0;  // the rename's errno when it failed
    // The rename went through, but `target` then named another file: someone
    // who may write to the folder swapped it.
    bool replaced = false;

    bool ok() const noexcept { return error == 0 && !replaced; }
};

// Renames `part` over `target`, then checks that `target` names the file
// written (lstat of the name against fstat of `fd`).
TrackFileMove move_track_file(int fd, const std::filesystem::path& part,
                              const std::filesystem::path& target);

// The mode a file made with 0666 gets under this process's umask.
mode_t usual_file_mode();

}  // namespace vx
