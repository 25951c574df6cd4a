#pragma once

// Reading a skin file from a folder that others may have put things in.

#include <cstddef>
#include <optional>
#include <string>

namespace vx::skin {

// Skins are a few tens of kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxSkinFileBytes = 1024 * 1024;

// The bytes of the regular file at `path`. A link at that name is not
// followed, and a pipe or device there is neither waited on nor read; these,
// a folder, a missing file and a file over kMaxSkinFileBytes all give nullopt.
std::optional<std::string> read_skin_file(const char* path);

}  // namespace vx::skin
