#pragma once

// Which bytes of a part file are held, when a file arrives in pieces: a sorted
// set of disjoint [begin, end) ranges inside the file's total size. Kept in a
// hidden file beside the part file as a small text, together with the total
// and the validator it belongs to, so a later run asks only for the gaps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// A map and the version of the file it belongs to.
struct RangeMapRecord {
    std::string validator;  // the ETag (quotes included) or Last-Modified the bytes came with
    RangeMap map;

    friend bool operator==(const RangeMapRecord&, const RangeMapRecord&) = default;
};

// The hidden file's text. Empty when the validator is empty or holds a
// control byte: without one a later run could not ask If-Range.
std::string serialise_range_map(const RangeMapRecord& record);

enum class RangeMapError {
    none,
    too_large,     // more bytes than any map of ours needs
    bad_format,    // not our text, another version, a cut file, a line that cannot be read
    inconsistent,  // ranges unsorted, overlapping, empty or past the total
};

struct RangeMapParse {
    std::optional<RangeMapRecord> record;
    RangeMapError error = RangeMapError::none;
};

RangeMapParse parse_range_map(std::string_view text);

// Where the text lives. The download engine plugs in the hidden-file opener;
// the tests keep it in memory.
class RangeMapStore {
  public:
    virtual ~RangeMapStore() = default;
    // Empty when there is no usable file (absent, unreadable, not ours).
    virtual std::optional<std::string> load() = 0;
    // Replaces the whole file at once; false when it could not.
    virtual bool save(std::string_view bytes) = 0;
    virtual void remove() = 0;
};

bool save_range_map(RangeMapStore& store, const RangeMapRecord& record);

// The stored map, when there is one that belongs to this version of the file:
// the same validator and the same total. Anything else counts as none.
std::optional<RangeMap> load_range_map(RangeMapStore& store, std::string_view validator,
                                       std::uint64_t total);

}  // namespace vx
