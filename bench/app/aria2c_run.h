#pragma once

// Runs aria2c over a list of addresses and times it, the yardstick of the
// far-network benchmark.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vx::bench {

struct Aria2cOptions {
    int jobs = 1;                    // -j: downloads at once, one connection each
    std::vector<std::string> extra;  // further options, e.g. "--max-tries=5"
};

struct Aria2cRun {
    double seconds = 0;
    int exit_code = -1;
    std::string log_head;  // the start of its output when it failed
};

// Fetches every address into `into`, a folder that exists, and waits for it.
Aria2cRun run_aria2c(std::span<const std::string> addresses, const std::filesystem::path& into,
                     const Aria2cOptions& options);

// "aria2c 1.36.0", or empty when aria2c cannot be run.
std::string aria2c_version();

}  // namespace vx::bench
