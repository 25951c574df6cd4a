// Plays arbitrary bytes as a control file: a parse either fails with a reason
// or gives a record whose ranges are sorted, disjoint and inside its total
// (one from byte 0 when no total is known), and that writes back to the very
// same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "download/control_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const vx::ControlParse parsed = vx::parse_control(input);
    if (parsed.record.has_value() != (parsed.error == vx::ControlError::none)) {
        __builtin_trap();
    }
    if (!parsed.record) {
        return 0;
    }
    const vx::ControlRecord& record = *parsed.record;
    std::uint64_t last_end = 0;
    bool first = true;
    for (const vx::ByteRange& range : record.held) {
        if (range.empty() || (record.total && range.end > *record.total) ||
            (!first && range.begin <= last_end)) {
            __builtin_trap();
        }
        last_end = range.end;
        first = false;
    }
    if (!record.total && (record.held.size() > 1 || record.held_end() != record.held_prefix())) {
        __builtin_trap();
    }
    if (const auto map = record.map()) {
        std::uint64_t gap_bytes = 0;
        for (const vx::ByteRange& gap : map->gaps()) {
            gap_bytes += gap.size();
        }
        if (gap_bytes + map->held_bytes() != map->total() || map->ranges() != record.held) {
            __builtin_trap();
        }
    }
    if (vx::serialise_control(record) != input) {
        __builtin_trap();
    }
    return 0;
}
