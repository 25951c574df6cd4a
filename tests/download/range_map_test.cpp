#include "download/range_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/download/memory_store.h"

namespace vx {
namespace {

using Ranges = std::vector<ByteRange>;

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
    EXPECT_EQ(map.held_bytes(), 60u);
    EXPECT_TRUE(map.holds({55, 70}));
    EXPECT_FALSE(map.holds({15, 25}));
    map.add({0, 10});
    map.add({20, 50});
    EXPECT_TRUE(map.gaps().empty());
    EXPECT_TRUE(map.whole());
    EXPECT_FALSE(RangeMap(0).whole());  // nothing to hold is never a whole file
}

TEST(RangeMapText, WritesAndReadsBack) {
    RangeMapRecord record{"\"abc-123\"", RangeMap(10u << 20)};
    record.map.add({0, 1u << 20});
    record.map.add({3u << 20, 4u << 20});
    const std::string text = serialise_range_map(record);
    EXPECT_EQ(text,
              "vellumix-range-map 1\ntotal 10485760\nvalidator \"abc-123\"\n"
              "range 0 1048576\nrange 3145728 4194304\nend\n");
    const RangeMapParse parsed = parse_range_map(text);
    ASSERT_TRUE(parsed.record);
    EXPECT_EQ(*parsed.record, record);

    // A date validator holds spaces and commas.
    const RangeMapRecord dated{"Mon, 01 Jul 2024 08:00:00 GMT", RangeMap(5)};
    EXPECT_EQ(parse_range_map(serialise_range_map(dated)).record, dated);
}

TEST(RangeMapText, RefusesValidatorsThatDoNotFitOnALine) {
    EXPECT_EQ(serialise_range_map({"", RangeMap(5)}), "");
    EXPECT_EQ(serialise_range_map({"\"a\nrange 0 5\"", RangeMap(5)}), "");
    EXPECT_EQ(serialise_range_map({"\"a\rb\"", RangeMap(5)}), "");
}

struct ParseCase {
    const char* what;
    std::string text;
    RangeMapError error;
};

TEST(RangeMapText, RejectsWhatWeNeverWrite) {
    const std::string head = "vellumix-range-map 1\ntotal 100\nvalidator \"v\"\n";
    const ParseCase cases[] = {
        {"empty", "", RangeMapError::bad_format},
        {"another version", "vellumix-range-map 2\ntotal 100\nvalidator \"v\"\nend\n",
         RangeMapError::bad_format},
        {"no total", "vellumix-range-map 1\nvalidator \"v\"\nend\n", RangeMapError::bad_format},
        {"zero total", "vellumix-range-map 1\ntotal 0\nvalidator \"v\"\nend\n",
         RangeMapError::inconsistent},
        {"negative total", "vellumix-range-map 1\ntotal -1\nvalidator \"v\"\nend\n",
         RangeMapError::bad_format},
        {"total overflows", "vellumix-range-map 1\ntotal 18446744073709551616\nvalidator v\nend\n",
         RangeMapError::bad_format},
        {"leading zero", "vellumix-range-map 1\ntotal 0100\nvalidator \"v\"\nend\n",
         RangeMapError::bad_format},
        {"empty validator", "vellumix-range-map 1\ntotal 100\nvalidator \nend\n",
         RangeMapError::bad_format},
        {"cut before end", head + "range 0 10\n", RangeMapError::bad_format},
        {"cut inside a line", head + "range 0 1", RangeMapError::bad_format},
        {"no final newline", head + "end", RangeMapError::bad_format},
        {"bytes after end", head + "end\nrange 0 10\n", RangeMapError::bad_format},
        {"carriage returns", "vellumix-range-map 1\r\ntotal 100\r\nvalidator v\r\nend\r\n",
         RangeMapError::bad_format},
        {"one number", head + "range 10\nend\n", RangeMapError::bad_format},
        {"three numbers", head + "range 0 10 20\nend\n", RangeMapError::bad_format},
        {"two spaces", head + "range 0  10\nend\n", RangeMapError::bad_format},
        {"hex", head + "range 0x0 10\nend\n", RangeMapError::bad_format},
        {"empty range", head + "range 10 10\nend\n", RangeMapError::inconsistent},
        {"reversed", head + "range 50 40\nend\n", RangeMapError::inconsistent},
        {"past the total", head + "range 90 101\nend\n", RangeMapError::inconsistent},
        {"unsorted", head + "range 50 60\nrange 10 20\nend\n", RangeMapError::inconsistent},
        {"overlapping", head + "range 10 30\nrange 20 40\nend\n", RangeMapError::inconsistent},
        {"touching (never written unmerged)", head + "range 10 20\nrange 20 30\nend\n",
         RangeMapError::inconsistent},
        {"huge", head + std::string(2u << 20, 'x'), RangeMapError::too_large},
    };
    for (const ParseCase& c : cases) {
        const RangeMapParse parsed = parse_range_map(c.text);
        EXPECT_FALSE(parsed.record) << c.what;
        EXPECT_EQ(parsed.error, c.error) << c.what;
    }
}

using testing::MemoryStore;

TEST(RangeMapStore, LoadsOnlyTheMapOfThisVersionOfTheFile) {
    MemoryStore store;
    EXPECT_FALSE(load_range_map(store, "\"v1\"", 100));  // none saved

    RangeMapRecord record{"\"v1\"", RangeMap(100)};
    record.map.add({0, 40});
    ASSERT_TRUE(save_range_map(store, record));
    EXPECT_EQ(load_range_map(store, "\"v1\"", 100), record.map);
    EXPECT_FALSE(load_range_map(store, "\"v2\"", 100));  // the server's file changed
    EXPECT_FALSE(load_range_map(store, "\"v1\"", 101));  // another size

    store.text = "vellumix-range-map 1\ntotal 100\nvalidator \"v1\"\nrange 0 4";  // cut write
    EXPECT_FALSE(load_range_map(store, "\"v1\"", 100));

    store.refuse = true;
    EXPECT_FALSE(save_range_map(store, record));
    MemoryStore fresh;
    EXPECT_FALSE(save_range_map(fresh, {"", RangeMap(100)}));  // no validator: nothing to resume by
    EXPECT_FALSE(fresh.text);
}

}  // namespace
}  // namespace vx
