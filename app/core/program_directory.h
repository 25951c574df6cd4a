#pragma once

#include <filesystem>

namespace vx {

// The folder that holds the running executable (from /proc/self/exe); the
// current folder when the system cannot tell.
std::filesystem::path program_directory();

}  // namespace vx
