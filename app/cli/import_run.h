#pragma once

// `vellumix import DIR…`: the collection learns the tracks the folders hold,
// so that --skip-collected passes over them, and says what it found.

#include <filesystem>
#include <span>

namespace vx {

// Returns the process's exit status: 0 when the collection recorded what was
// found, 1 when the collection could not be used, 2 when a folder cannot be
// read (nothing is recorded then).
int run_import(std::span<const std::filesystem::path> folders);

}  // namespace vx
