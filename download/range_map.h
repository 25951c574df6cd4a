#pragma once

// Which bytes of a part file are held, when a file arrives in pieces: a sorted
// set of disjoint [begin, end) ranges inside the file's total size. The
// control file keeps it, so a later run asks only for the gaps.

#include <cstdint>
#include <vector>

namespace vx {

struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // one past the last byte

    std::uint64_t size() const noexcept { return end > begin ? end - begin : 0; }
    bool empty() const noexcept { return end <= begin; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

class RangeMap {
  public:
    explicit RangeMap(std::uint64_t total = 0) : total_(total) {}

    // Adds `range`, cut to the total, merging it with what it touches.
    void add(ByteRange range);

    std::uint64_t total() const noexcept { return total_; }
    const std::vector<ByteRange>& ranges() const noexcept { return held_; }
    std::uint64_t held_bytes() const noexcept;
    bool holds(ByteRange range) const;
    // What is missing, in order.
    std::vector<ByteRange> gaps() const;
    // Every byte of a non-empty total is held.
    bool whole() const noexcept;

    friend bool operator==(const RangeMap&, const RangeMap&) = default;

  private:
    std::uint64_t total_;
    std::vector<ByteRange> held_;  // sorted, disjoint, none touching another
};

}  // namespace vx
