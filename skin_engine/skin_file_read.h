#pragma once

// Reading a skin file from a folder that others may have put things in.

#include <cstddef>
#include <optional>
#include <string>

namespace vx::skin {

// Skins are a few tens of kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxSkinFileBytes = 1024 * 1024;

// The bytes of the file at `path` when it is a regular file of the user's,
// with one link and writable by nobody else. A link at that name is not
// followed, and a pipe or device there is neither waited on nor read; these,
// a file of another user, one others may write, a folder, a missing file and a
// file over kMaxSkinFileBytes all give nullopt, with nothing read.
std::optional<std::string> read_skin_file(const char* path);

}  // namespace vx::skin
