#pragma once

// The far-network benchmark's `sync` case: `vellumix sync` from its start to
// its exit, against a script that reads the same list page with curl, looks
// up the track pages with curl and downloads the tracks with aria2c, at the
// same parallelism. The program runs as a process of its own: the benchmark
// starts itself again with kSyncProcessFlag.

#include <filesystem>

namespace vx::bench {

inline constexpr const char* kSyncProcessFlag = "--sync-process";

void sync_case(const std::filesystem::path& self);

// The process's own work, called by main when its first argument is
// kSyncProcessFlag: the program's command line, pointed at the sites named
// by the next three arguments.
int run_sync_process(int argc, char** argv);

}  // namespace vx::bench
