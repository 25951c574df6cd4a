#pragma once

// What a whole body's bytes were at one moment: their count and a stable hash
// of them. A run killed while a body is being finished leaves these marks in
// its control file, so that the next run judges the part file by its bytes
// rather than by the map, which says only that every byte once arrived.

#include <cstdint>
#include <optional>

namespace vx {

struct BodyMark {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    friend bool operator==(const BodyMark&, const BodyMark&) = default;
};

// Reads the file through `fd` in pieces, so memory stays flat whatever its
// size; none, with errno set, when it cannot be read whole.
std::optional<BodyMark> mark_of_body(int fd);

}  // namespace vx
