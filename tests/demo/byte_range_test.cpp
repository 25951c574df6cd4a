/*
 * Tests the demo server's handling of ranged and conditional requests. choose_range reads a Range
 * header and an If-Range validator against the file's ETag, date and size. It picks whole, part or
 * unsatisfiable, with first byte and length for part. not_modified decides a 304 from
 * If-None-Match and If-Modified-Since. One tag, one date and a 1000-byte size serve all cases.
 */
#include "demo/byte_range.h"
#include "demo/media_validators.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr std::string_view kEtag = "\"abc-10\"";
constexpr std::string_view kDate = "Mon, 01 Jul 2024 08:00:00 GMT";
constexpr std::size_t kSize = 1000;

using Kind = RangeChoice::Kind;

// first and length default to zero and are checked only for part.
struct RangeCase {
    const char* range;
    const char* if_range;
    Kind kind;
    std::size_t first = 0;
    std::size_t length = 0;
};

TEST(ChooseRange, SingleRangesValidatorsAndWhatIsIgnored) {
    // "bytes=-100" on 1000 bytes is the last 100, first 900, and "bytes=990-5000" is cut to length
    // 10. A start at or past the size is unsatisfiable unless If-Range fails, which sends the
    // whole file instead. If-Range must match the tag or date exactly, and a weak tag does not.
    // Several ranges, a reversed range, another unit or an unreadable number give whole, not an
    // error.
    const RangeCase cases[] = {
        {"", "", Kind::whole},
        {"bytes=0-", "", Kind::part, 0, 1000},
        {"bytes=400-", "", Kind::part, 400, 600},
        {"bytes=999-", "", Kind::part, 999, 1},
        {"bytes=10-19", "", Kind::part, 10, 10},
        {"bytes=990-5000", "", Kind::part, 990, 10},  // a last byte past the end is cut
        {"bytes=-100", "", Kind::part, 900, 100},
        {"bytes=-5000", "", Kind::part, 0, 1000},
        {"Bytes=400-", "", Kind::part, 400, 600},  // the unit's case does not count
        {"bytes=1000-", "", Kind::unsatisfiable},
        {"bytes=5000-6000", "", Kind::unsatisfiable},
        {"bytes=-0", "", Kind::unsatisfiable},
        // If-Range: the current tag or date serves the range; anything else the whole file.
        {"bytes=400-", "\"abc-10\"", Kind::part, 400, 600},
        {"bytes=400-", "Mon, 01 Jul 2024 08:00:00 GMT", Kind::part, 400, 600},
        {"bytes=400-", "\"abc-11\"", Kind::whole},
        {"bytes=400-", "W/\"abc-10\"", Kind::whole},
        {"bytes=400-", "Tue, 02 Jul 2024 08:00:00 GMT", Kind::whole},
        {"bytes=5000-", "\"old\"", Kind::whole},  // a stale copy asks past the end: send it all
        // Unreadable or unsupported: ignored.
        {"bytes=0-1,5-6", "", Kind::whole},
        {"bytes=20-10", "", Kind::whole},
        {"bytes=x-", "", Kind::whole},
        {"bytes=4 00-", "", Kind::whole},
        {"bytes=", "", Kind::whole},
        {"items=0-5", "", Kind::whole},
        {"bytes=99999999999999999999999-", "", Kind::whole},
    };
    for (const RangeCase& c : cases) {
        // The first braced pair is the request's headers, the second the file's validators.
        const RangeChoice choice = choose_range({c.range, c.if_range}, {kEtag, kDate}, kSize);
        EXPECT_EQ(choice.kind, c.kind) << c.range << " / " << c.if_range;
        if (c.kind == Kind::part) {
            EXPECT_EQ(choice.first, c.first) << c.range;
            EXPECT_EQ(choice.length, c.length) << c.range;
        }
    }
}

// With zero bytes even "bytes=0-" is unsatisfiable, but without a Range header the empty file
// still goes out whole.
TEST(ChooseRange, EmptyFileHasNoRangeToServe) {
    EXPECT_EQ(choose_range({"bytes=0-", ""}, {kEtag, kDate}, 0).kind, Kind::unsatisfiable);
    EXPECT_EQ(choose_range({"bytes=-1", ""}, {kEtag, kDate}, 0).kind, Kind::unsatisfiable);
    EXPECT_EQ(choose_range({"", ""}, {kEtag, kDate}, 0).kind, Kind::whole);
}

// Conditional requests: a current copy gets 304, anything else the file.
TEST(NotModified, OnlyAMatchingConditionSparesTheBody) {
    struct Case {
        const char* if_none_match;
        const char* if_modified_since;
        bool not_modified;
    };
    // A weak tag, the tag anywhere in a list, or * matches. When If-None-Match is present it
    // decides alone. If-Modified-Since counts only without it, and in these rows only the file's
    // own date matches.
    const Case cases[] = {
        {"", "", false},
        {"\"abc-10\"", "", true},
        {"W/\"abc-10\"", "", true},
        {"\"other\", \"abc-10\"", "", true},
        {"*", "", true},
        {"\"other\"", "", false},
        {"\"other\"", "Mon, 01 Jul 2024 08:00:00 GMT", false},  // the tag decides
        {"", "Mon, 01 Jul 2024 08:00:00 GMT", true},
        {"", "Sun, 30 Jun 2024 08:00:00 GMT", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(not_modified(c.if_none_match, c.if_modified_since, kEtag, kDate), c.not_modified)
            << c.if_none_match << " | " << c.if_modified_since;
    }
}

}  // namespace
}  // namespace vx
