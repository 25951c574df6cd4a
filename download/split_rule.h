#pragma once

// When a file fetch goes on several connections. A file is split only when
// its first response shows that the server serves byte ranges of it, with a
// validator to ask If-Range by, and it is large enough; any doubt keeps it on
// one connection.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "download/segmented_transfer.h"

namespace vx {

// Below this, one connection is as good as several.
inline constexpr std::uint64_t kMinSplitBytes = 4u << 20;

// What the first response of a fetch showed.
struct SplitFacts {
    long status = 0;
    std::uint64_t asked_from = 0;  // where its Range began; 0: none was sent
    bool accepts_ranges = false;   // "Accept-Ranges: bytes"
    std::optional<std::uint64_t> total;
    // What a range request may send as If-Range: the strong ETag, else the
    // Last-Modified date (for a 206, what this request sent).
    std::optional<std::string> validator;
    // A 206 to a first request for the file's first piece (under a speed
    // limit): the rest is asked in ranges whatever the file's size.
    bool first_piece = false;
};

// The validator to split by, when the file may be split on `connections`
// connections: "Accept-Ranges: bytes" on a 200 to a plain request, or a 206
// to a range request; a validator; at least kMinSplitBytes.
std::optional<std::string> split_validator(const SplitFacts& facts, std::size_t connections);

// A fetch's first GET, handed over as it runs because its file is split.
struct HandedOver {
    FirstResponse first;
    std::string validator;
    std::uint64_t total = 0;
};

}  // namespace vx
