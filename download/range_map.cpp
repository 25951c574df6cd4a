/*
 * Tracks a file's held byte ranges in a sorted vector that only add changes, merging ranges so
 * that no two touch; the reading methods rely on that shape.
 */
#include "download/range_map.h"

#include <algorithm>

namespace vx {
void RangeMap::add(ByteRange range) {
    // With a total of 0, every range comes out empty, so nothing is ever held.
    range.end = std::min(range.end, total_);
    if (range.empty()) {
        return;
    }
    // The first held range that ends at or after the new one's start touches it or lies beyond.
    auto first =
        std::lower_bound(held_.begin(), held_.end(), range.begin,
                         [](const ByteRange& held, std::uint64_t at) { return held.end < at; });
    // Held {[0,10),[20,30)} plus [10,20): both held ranges merge in, since touching counts, which
    // leaves [0,30).
    auto last = first;
    while (last != held_.end() && last->begin <= range.end) {
        range.begin = std::min(range.begin, last->begin);
        range.end = std::max(range.end, last->end);
        ++last;
    }
    const auto at = held_.erase(first, last);
    held_.insert(at, range);
}

std::uint64_t RangeMap::held_bytes() const noexcept {
    std::uint64_t sum = 0;
    for (const ByteRange& range : held_) {
        sum += range.size();
    }
    return sum;
}

bool RangeMap::holds(ByteRange range) const {
    if (range.empty()) {
        return true;
    }
    // Touching ranges are merged, so any fully covered range lies within a single held range.
    return std::any_of(held_.begin(), held_.end(), [&](const ByteRange& held) {
        return held.begin <= range.begin && range.end <= held.end;
    });
}

std::vector<ByteRange> RangeMap::gaps() const {
    std::vector<ByteRange> missing;
    std::uint64_t at = 0;
    for (const ByteRange& held : held_) {
        if (held.begin > at) {
            missing.push_back({at, held.begin});
        }
        at = held.end;
    }
    if (at < total_) {
        missing.push_back({at, total_});
    }
    return missing;
}

bool RangeMap::whole() const noexcept {
    // Merging means full coverage can only be one range.
    return total_ > 0 && held_.size() == 1 && held_.front() == ByteRange{0, total_};
}

}  // namespace vx
