#pragma once

// A hash that is the same for the same bytes in every run and build (64-bit
// FNV-1a): for names on the disk and marks in control files, which outlive
// the process that made them. Not a defence against anyone who picks bytes.

#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr std::uint64_t kStableHashStart = 0xcbf29ce484222325ull;

// Goes on from `hash`, so that bytes read in pieces hash as if read at once.
constexpr std::uint64_t stable_hash(std::string_view bytes,
                                    std::uint64_t hash = kStableHashStart) noexcept {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace vx
