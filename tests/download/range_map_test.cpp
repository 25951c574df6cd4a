/*
 * Checks RangeMap against a total of 100 bytes. Added ranges are half-open: they are kept sorted,
 * merged when they touch or overlap, and cut at the total. Gaps, held bytes and wholeness all
 * follow from those ranges.
 */
#include "download/range_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using Ranges = std::vector<ByteRange>;

// One row: ranges added in this order to a fresh map, and the sorted, merged ranges it must then
// hold.
struct AddCase {
    const char* what;
    Ranges added;
    Ranges held;
};

TEST(RangeMap, AddsMergesAndCutsToTheTotal) {
    const AddCase cases[] = {
        {"apart, out of order", {{50, 60}, {10, 20}}, {{10, 20}, {50, 60}}},
        {"touching ranges merge", {{10, 20}, {20, 30}}, {{10, 30}}},
        {"overlap merges", {{10, 25}, {20, 30}}, {{10, 30}}},
        {"one bridges several", {{10, 20}, {30, 40}, {50, 60}, {15, 55}}, {{10, 60}}},
        {"inside a held one", {{10, 60}, {20, 30}}, {{10, 60}}},
        {"past the total is cut", {{90, 150}}, {{90, 100}}},
        {"wholly past the total", {{100, 150}}, {}},
        {"empty and reversed add nothing", {{30, 30}, {40, 35}}, {}},
    };
    for (const AddCase& c : cases) {
        RangeMap map(100);
        for (const ByteRange& range : c.added) {
            map.add(range);
        }
        EXPECT_EQ(map.ranges(), c.held) << c.what;
    }
}

TEST(RangeMap, GapsHeldBytesAndWhole) {
    RangeMap map(100);
    EXPECT_EQ(map.gaps(), (Ranges{{0, 100}}));
    EXPECT_FALSE(map.whole());
    map.add({10, 20});
    map.add({50, 100});
    EXPECT_EQ(map.gaps(), (Ranges{{0, 10}, {20, 50}}));
    // 60 is 10 bytes from {10, 20} plus 50 from {50, 100}.
    EXPECT_EQ(map.held_bytes(), 60u);
    EXPECT_TRUE(map.holds({55, 70}));
    EXPECT_FALSE(map.holds({15, 25}));
    map.add({0, 10});
    map.add({20, 50});
    EXPECT_TRUE(map.gaps().empty());
    EXPECT_TRUE(map.whole());
    EXPECT_FALSE(RangeMap(0).whole());  // nothing to hold is never a whole file
}

}  // namespace
}  // namespace vx
