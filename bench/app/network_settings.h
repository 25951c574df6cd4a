#pragma once

// The program's settings file as the benchmark writes it before a case: the
// number of transfers kept in flight, of connections per file and the speed
// limit, read when the window is made.

#include <cstdint>

#include <filesystem>

namespace vx::bench {

struct NetworkSettings {
    int parallel_downloads = 0;  // 0: left out, so the program keeps to one
    int parallel_resolves = 0;
    int connections_per_file = 0;
    std::uint64_t max_download_kbps = 0;  // 0: no limit
};

// Writes `config_home`/vellumix/vellumix.conf, or removes it when every
// setting is left out. False when it could not be written.
bool write_network_settings(const std::filesystem::path& config_home,
                            const NetworkSettings& settings);

}  // namespace vx::bench
