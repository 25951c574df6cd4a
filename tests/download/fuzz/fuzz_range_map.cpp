// Plays arbitrary bytes as a range-map file: a parse either fails with a
// reason or gives a map that is sorted, disjoint, inside its total, and that
// writes back to the very same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "download/range_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const vx::RangeMapParse parsed = vx::parse_range_map(input);
    if (parsed.record.has_value() != (parsed.error == vx::RangeMapError::none)) {
        __builtin_trap();
    }
    if (!parsed.record) {
        return 0;
    }
    const vx::RangeMap& map = parsed.record->map;
    std::uint64_t last_end = 0;
    bool first = true;
    for (const vx::ByteRange& range : map.ranges()) {
        if (range.empty() || range.end > map.total() || (!first && range.begin <= last_end)) {
            __builtin_trap();
        }
        last_end = range.end;
        first = false;
    }
    std::uint64_t gap_bytes = 0;
    for (const vx::ByteRange& gap : map.gaps()) {
        gap_bytes += gap.size();
    }
    if (gap_bytes + map.held_bytes() != map.total()) {
        __builtin_trap();
    }
    if (vx::serialise_range_map(*parsed.record) != input) {
        __builtin_trap();
    }
    return 0;
}
