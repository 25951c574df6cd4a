#pragma once

// The far-network benchmark's cases under faults: a media server that breaks
// 30% of its answers from a fixed seed (bodies cut at a random byte, 503s
// with Retry-After, bodies that go silent for 35 s), the program against
// aria2c on the same faults, and the program killed and started again.

#include <filesystem>

namespace vx::bench {

// 14 files of 6 MiB at 1 MiB/s per connection, parallel_downloads=3 and
// connections_per_file=4, against aria2c -j3 -x4 -s4 -k1M on a fresh site
// with the same seed.
void chaos_case(const std::filesystem::path& config);

// The same faults, with the program (a process of its own, `self`) killed
// three times at seeded moments and started again each time.
void chaos_kill_case(const std::filesystem::path& config, const std::filesystem::path& self);

}  // namespace vx::bench
