#pragma once

// The far-network benchmark's `pipeline` case: on a far site whose track
// pages are slow, `vellumix sync` against a script that first lists every
// address with `vellumix list` and then downloads them with aria2c, at the
// same parallelism. The sync reads pages and downloads tracks at once, so it
// should take about as long as the longer of the two steps alone.

#include <filesystem>

namespace vx::bench {

void pipeline_case(const std::filesystem::path& self);

}  // namespace vx::bench
