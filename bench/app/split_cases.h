#pragma once

// The far-network benchmark's cases for split downloads, each against aria2c
// on the same addresses in the same run where aria2c has a counterpart.

#include <filesystem>

namespace vx::bench {

// Three files of 24 MiB, one at a time on four connections each, against
// aria2c -j1 -x4 -s4 -k1M.
void segments_case(const std::filesystem::path& config);

// A split download killed halfway, finished by a new run: body bytes moved
// against the file's size. `self` is this benchmark's executable.
void killed_case(const std::filesystem::path& config, const std::filesystem::path& self);

// One 150 MiB mix on eight connections against aria2c -x8 -s8, with the
// program's peak resident size.
void mix_case(const std::filesystem::path& config, const std::filesystem::path& self);

}  // namespace vx::bench
