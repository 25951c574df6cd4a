/*
 * Hands out byte ranges of one file: next() gives out the held map's gaps in file order, then
 * halves the in-flight piece with most left; accept() advances a piece and release() returns its
 * unwritten tail to waiting_ in begin order. After fix_pieces() no running piece is split again.
 */
#include "download/segment_plan.h"

#include <algorithm>

namespace vx {

SegmentPlan::SegmentPlan(const RangeMap& held, std::uint64_t min_piece)
    : min_piece_(std::max<std::uint64_t>(min_piece, 1)), waiting_(held.gaps()) {}

Piece SegmentPlan::start(ByteRange range) {
    const Piece piece{next_id_++, range.begin, range.begin, range.end};
    in_flight_.push_back(piece);
    return piece;
}

std::vector<Piece>::iterator SegmentPlan::find(std::size_t id) {
    return std::find_if(in_flight_.begin(), in_flight_.end(),
                        [id](const Piece& piece) { return piece.id == id; });
}

void SegmentPlan::fix_pieces(std::size_t pieces, std::uint64_t first_end) {
    fixed_ = true;
    std::vector<ByteRange> gaps;
    for (const ByteRange& range : waiting_) {
        if (range.begin < first_end && first_end < range.end) {
            gaps.push_back({range.begin, first_end});
            gaps.push_back({first_end, range.end});
        } else {
            gaps.push_back(range);
        }
    }
    std::uint64_t missing = 0;
    for (const ByteRange& range : gaps) {
        missing += range.begin < first_end ? 0 : range.size();
    }
    // A running first request counts as one piece: 4 pieces with first_end set leave 3 others for
    // the bytes from first_end on.
    const std::size_t others = first_end > 0 ? std::max<std::size_t>(pieces, 2) - 1 : pieces;
    // The +1 rounds up so one gap yields at most that many pieces: 10485760 bytes over 3 gives
    // 3495254-byte pieces, three in all; never below min_piece_.
    const std::uint64_t size =
        std::max<std::uint64_t>(min_piece_, missing / std::max<std::size_t>(others, 1) + 1);
    std::vector<ByteRange> cut;
    for (const ByteRange& range : gaps) {
        if (range.begin < first_end) {
            cut.push_back(range);  // the first request's own, whole
            continue;
        }
        for (std::uint64_t begin = range.begin; begin < range.end; begin += size) {
            cut.push_back({begin, std::min(range.end, begin + size)});
        }
    }
    waiting_ = std::move(cut);
}

std::optional<Piece> SegmentPlan::next() {
    if (!waiting_.empty()) {
        const ByteRange range = waiting_.front();
        waiting_.erase(waiting_.begin());
        return start(range);
    }
    if (fixed_) {
        return std::nullopt;
    }
    // The largest range still to come; on a tie the earliest, so the cut
    // points stay the same from run to run.
    const auto largest =
        std::max_element(in_flight_.begin(), in_flight_.end(),
                         [](const Piece& a, const Piece& b) { return a.left() < b.left(); });
    // A piece is split only with at least twice min_piece_ left, so each half keeps at least
    // min_piece_.
    if (largest == in_flight_.end() || largest->left() < 2 * min_piece_) {
        return std::nullopt;
    }
    // The front half keeps the odd byte: with position 10 and end 15, 5 are left, the cut falls at
    // 13 and the new piece takes 13 to 15.
    const std::uint64_t cut = largest->position + (largest->left() + 1) / 2;
    const ByteRange back{cut, largest->end};
    largest->end = cut;
    return start(back);
}

std::optional<Piece> SegmentPlan::take(std::uint64_t begin) {
    const auto at = std::find_if(waiting_.begin(), waiting_.end(),
                                 [begin](const ByteRange& range) { return range.begin == begin; });
    if (at == waiting_.end()) {
        return std::nullopt;
    }
    const ByteRange range = *at;
    waiting_.erase(at);
    return start(range);
}

std::uint64_t SegmentPlan::accept(std::size_t id, std::uint64_t length) {
    const auto at = find(id);
    if (at == in_flight_.end()) {
        return 0;
    }
    // Bytes past the piece's end, once a split shortened it, are not counted; an id not in flight
    // takes none.
    const std::uint64_t taken = std::min(length, at->left());
    at->position += taken;
    return taken;
}

std::optional<Piece> SegmentPlan::piece(std::size_t id) const {
    const auto at = std::find_if(in_flight_.begin(), in_flight_.end(),
                                 [id](const Piece& piece) { return piece.id == id; });
    if (at == in_flight_.end()) {
        return std::nullopt;
    }
    return *at;
}

void SegmentPlan::release(std::size_t id) {
    const auto at = find(id);
    if (at == in_flight_.end()) {
        return;
    }
    // Only the unwritten tail goes back; inserting at lower_bound by begin keeps waiting_ in file
    // order.
    const ByteRange rest{at->position, at->end};
    in_flight_.erase(at);
    if (rest.empty()) {
        return;
    }
    const auto place =
        std::lower_bound(waiting_.begin(), waiting_.end(), rest,
                         [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    waiting_.insert(place, rest);
}

}  // namespace vx
