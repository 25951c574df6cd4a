#pragma once

// How many transfers a worker keeps in flight at once, on how many connections
// a file may arrive, and the speed limit over all of them. The defaults fetch
// one thing at a time on one connection, unlimited; the settings file may ask
// for more.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

inline constexpr int kMaxParallelTransfers = 8;

// Above this many KB/s a limit is taken for a typing error and means none.
inline constexpr std::uint64_t kMaxSpeedLimitKbps = 10'000'000;

struct TransferSettings {
    int parallel_downloads = 1;
    int parallel_resolves = 1;
    int connections_per_file = 1;
    std::uint64_t max_download_kbps = 0;  // KB (1024 bytes) a second; 0: no limit
};

// A count as the settings file gives it: a whole number from 1 to 8 counts;
// anything else (absent, not a number, out of range) means 1.
int parallel_count(std::optional<std::string_view> value);

// A speed limit in KB/s as the settings file gives it: a whole number from 0
// to kMaxSpeedLimitKbps; anything else (absent, not a number, too large) means
// 0, no limit.
std::uint64_t speed_limit_kbps(std::optional<std::string_view> value);

}  // namespace vx
