#pragma once

// Which byte ranges of one file the connections fetch. At first the missing
// ranges are handed out; once none is left, a connection that asks for work
// takes the back half of the largest range still in flight, so that every
// connection stays busy to the end. A range that fails goes back to be asked
// for again from the first byte it lacks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "download/range_map.h"

namespace vx {

// The smallest piece a range is split into: below this, opening one more
// connection costs more than the bytes it would move (aria2's -k default).
inline constexpr std::uint64_t kMinPieceBytes = 1u << 20;

struct Piece {
    std::size_t id = 0;
    std::uint64_t begin = 0;     // where its request starts
    std::uint64_t position = 0;  // the next byte it will write
    std::uint64_t end = 0;       // one past its last byte; a split moves it down

    std::uint64_t left() const noexcept { return end - position; }
    bool done() const noexcept { return position >= end; }
};

class SegmentPlan {
  public:
    explicit SegmentPlan(const RangeMap& held, std::uint64_t min_piece = kMinPieceBytes);

    // A range for an idle connection, or none when there is nothing left that
    // is worth a connection of its own.
    std::optional<Piece> next();

    // Under a speed limit: the waiting ranges are cut once into about
    // `pieces` pieces (none under the smallest piece), and a running piece is
    // never cut again, so that every connection reads its closed range to the
    // end and no byte in flight is thrown away.
    // A running first request that ends at `first_end` (0: none) gets a
    // piece that ends there too.
    void fix_pieces(std::size_t pieces, std::uint64_t first_end = 0);

    // The waiting range that begins at `begin`, for a transfer already running
    // from there (a fetch's first response); none when no waiting range does.
    std::optional<Piece> take(std::uint64_t begin);

    // Takes `length` bytes that arrived for piece `id` at its position; returns
    // how many of them belong to it (fewer once a split moved its end).
    std::uint64_t accept(std::size_t id, std::uint64_t length);

    // The piece as it stands now; none when it is not in flight.
    std::optional<Piece> piece(std::size_t id) const;

    // The piece's connection ended: what it did not get is handed out again.
    void release(std::size_t id);

    const std::vector<Piece>& in_flight() const noexcept { return in_flight_; }
    const std::vector<ByteRange>& waiting() const noexcept { return waiting_; }
    // Nothing in flight and nothing waiting.
    bool finished() const noexcept { return in_flight_.empty() && waiting_.empty(); }

  private:
    Piece start(ByteRange range);
    std::vector<Piece>::iterator find(std::size_t id);

    std::uint64_t min_piece_;
    std::vector<ByteRange> waiting_;  // in file order
    std::vector<Piece> in_flight_;
    std::size_t next_id_ = 1;
    bool fixed_ = false;  // running pieces are not cut
};

}  // namespace vx
