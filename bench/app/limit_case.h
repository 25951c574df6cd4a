#pragma once

// The far-network benchmark's speed-limit case: the rate the demo site sees
// on the wire under max_download_kbps, and the bytes it sends for the files.

#include <filesystem>

namespace vx::bench {

// max_download_kbps=1000 with 1 lane x 4 connections, 3 lanes x 1 connection
// and 3 lanes x 4 connections.
void limit_case(const std::filesystem::path& config);

}  // namespace vx::bench
