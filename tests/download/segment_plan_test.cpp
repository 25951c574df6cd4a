#include "download/segment_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vx {
namespace {

constexpr std::uint64_t MiB = 1u << 20;
using Ranges = std::vector<ByteRange>;

// What each piece in flight has still to fetch, in the order they were handed out.
Ranges still_to_fetch(const SegmentPlan& plan) {
    Ranges out;
    for (const Piece& piece : plan.in_flight()) {
        out.push_back({piece.position, piece.end});
    }
    return out;
}

TEST(SegmentPlan, SplitsAFreshFileEvenlyOverTheConnections) {
    SegmentPlan plan{RangeMap(16 * MiB)};
    for (int connection = 0; connection < 4; ++connection) {
        ASSERT_TRUE(plan.next());
    }
    EXPECT_EQ(
        still_to_fetch(plan),
        (Ranges{{0, 4 * MiB}, {8 * MiB, 12 * MiB}, {4 * MiB, 8 * MiB}, {12 * MiB, 16 * MiB}}));
}

TEST(SegmentPlan, HandsOutTheGapsOfAResumedFileFirst) {
    RangeMap held(100 * MiB);
    held.add({0, 10 * MiB});
    held.add({20 * MiB, 90 * MiB});
    SegmentPlan plan(held);
    const auto first = plan.next();
    const auto second = plan.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((ByteRange{first->begin, first->end}), (ByteRange{10 * MiB, 20 * MiB}));
    EXPECT_EQ((ByteRange{second->begin, second->end}), (ByteRange{90 * MiB, 100 * MiB}));
    // Then the larger of the two is split, not a held range.
    const auto third = plan.next();
    ASSERT_TRUE(third);
    EXPECT_EQ((ByteRange{third->begin, third->end}), (ByteRange{15 * MiB, 20 * MiB}));
    EXPECT_TRUE(SegmentPlan(RangeMap(0)).finished());
}

TEST(SegmentPlan, ARunningTransferTakesTheRangeThatBeginsWhereItStands) {
    RangeMap held(16 * MiB);
    held.add({0, MiB});
    SegmentPlan plan(held);
    EXPECT_FALSE(plan.take(0));        // held already
    EXPECT_FALSE(plan.take(2 * MiB));  // inside a gap, not at its start
    const auto first = plan.take(MiB);
    ASSERT_TRUE(first);
    EXPECT_EQ((ByteRange{first->position, first->end}), (ByteRange{MiB, 16 * MiB}));
    const auto second = plan.next();  // the others split it, as for any range in flight
    ASSERT_TRUE(second);
    EXPECT_EQ((ByteRange{second->begin, second->end}), (ByteRange{8 * MiB + MiB / 2, 16 * MiB}));
    EXPECT_EQ(plan.piece(first->id)->end, 8 * MiB + MiB / 2);
}

TEST(SegmentPlan, AFinishedConnectionTakesTheBackHalfOfTheLargestRangeLeft) {
    SegmentPlan plan{RangeMap(16 * MiB)};
    const Piece a = *plan.next();
    const Piece b = *plan.next();  // a: [0, 8), b: [8, 16)
    EXPECT_EQ(plan.accept(a.id, 8 * MiB), 8 * MiB);
    EXPECT_EQ(plan.accept(b.id, 2 * MiB), 2 * MiB);
    EXPECT_TRUE(plan.piece(a.id)->done());
    plan.release(a.id);
    const auto c = plan.next();
    ASSERT_TRUE(c);
    EXPECT_EQ((ByteRange{c->begin, c->end}), (ByteRange{13 * MiB, 16 * MiB}));
    EXPECT_EQ(plan.piece(b.id)->end, 13 * MiB);
    // Bytes past a moved end do not belong to the piece: its request asked for more.
    EXPECT_EQ(plan.accept(b.id, 4 * MiB), 3 * MiB);
    EXPECT_TRUE(plan.piece(b.id)->done());
}

TEST(SegmentPlan, NeverSplitsBelowTheMinimumPiece) {
    SegmentPlan plan(RangeMap(4 * MiB), MiB);
    const Piece a = *plan.next();
    const Piece b = *plan.next();  // a: [0, 2), b: [2, 4)
    plan.accept(a.id, 1);
    const auto c = plan.next();  // b's 2 MiB still make two halves of 1 MiB
    ASSERT_TRUE(c);
    EXPECT_EQ((ByteRange{c->begin, c->end}), (ByteRange{3 * MiB, 4 * MiB}));
    EXPECT_FALSE(plan.next());  // 2 MiB - 1 left in a: its halves would be under 1 MiB
    (void)b;

    SegmentPlan small(RangeMap(MiB + MiB / 2), MiB);
    EXPECT_TRUE(small.next());
    EXPECT_FALSE(small.next());
}

TEST(SegmentPlan, ACutRangeIsAskedForAgainFromItsOwnOffset) {
    SegmentPlan plan{RangeMap(8 * MiB)};
    const Piece a = *plan.next();
    const Piece b = *plan.next();  // a: [0, 4), b: [4, 8)
    plan.accept(b.id, MiB + 5);
    plan.release(b.id);  // the connection broke
    EXPECT_EQ(plan.waiting(), (Ranges{{5 * MiB + 5, 8 * MiB}}));
    const auto again = plan.next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->begin, 5 * MiB + 5);
    EXPECT_EQ(again->end, 8 * MiB);
    EXPECT_FALSE(plan.piece(b.id));
    EXPECT_EQ(plan.accept(b.id, 10), 0u);  // late bytes of a released piece are not taken
    (void)a;
}

// Connections take random slices until the plan is done: every byte is
// written exactly once, and no connection sits idle while a range worth
// splitting remains.
TEST(SegmentPlan, EveryByteIsFetchedOnceWhateverTheOrder) {
    std::mt19937_64 random(7);
    for (const std::size_t connections : {1u, 2u, 3u, 8u}) {
        RangeMap held(37 * MiB + 123);
        held.add({3 * MiB, 9 * MiB + 7});
        SegmentPlan plan(held);
        RangeMap written = held;
        std::uint64_t total_written = 0;
        std::vector<std::size_t> ids;
        for (int step = 0; step < 100000 && !plan.finished(); ++step) {
            while (ids.size() < connections) {
                const auto piece = plan.next();
                if (!piece) {
                    break;
                }
                ids.push_back(piece->id);
            }
            ASSERT_FALSE(ids.empty());
            const std::size_t pick = random() % ids.size();
            const std::size_t id = ids[pick];
            const Piece before = *plan.piece(id);
            const std::uint64_t taken = plan.accept(id, random() % (3 * MiB));
            ASSERT_FALSE(written.holds({before.position, before.position + 1}) && taken > 0);
            written.add({before.position, before.position + taken});
            total_written += taken;
            const bool cut = random() % 50 == 0;
            if (plan.piece(id)->done() || cut) {
                plan.release(id);
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(pick));
            }
        }
        EXPECT_TRUE(plan.finished()) << connections;
        EXPECT_TRUE(written.whole()) << connections;
        EXPECT_EQ(total_written, written.total() - held.held_bytes()) << connections;
    }
}

}  // namespace
}  // namespace vx
