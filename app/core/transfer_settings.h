#pragma once

// How many transfers a worker keeps in flight at once. One, the default,
// fetches one thing at a time; the settings file may ask for more.

#include <optional>
#include <string_view>

namespace vx {

inline constexpr int kMaxParallelTransfers = 8;

struct TransferSettings {
    int parallel_downloads = 1;
    int parallel_resolves = 1;
};

// A count as the settings file gives it: a whole number from 1 to 8 counts;
// anything else (absent, not a number, out of range) means 1.
int parallel_count(std::optional<std::string_view> value);

}  // namespace vx
