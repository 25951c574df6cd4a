/*
 * Tests the text form of a download's control record and the file that keeps it. serialise_control
 * must write an exact line format that parse_control reads back to an equal record, and must
 * return an empty string for any field or range it could not read back. Text the writer never
 * produces is rejected with bad_format for broken syntax, inconsistent for well-formed values that
 * contradict each other, or too_large. The last test drives ControlFile over an in-memory store to
 * show when saves happen and that a failed save leaves the last good record in place.
 */
#include "download/control_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/control_file.h"
#include "tests/download/memory_store.h"

namespace vx {
namespace {

// Fixes the addresses and validator so each test varies only the total and the held ranges; the
// asked and reached addresses differ, so a round trip that swapped them would fail.
ControlRecord record_of(std::optional<std::uint64_t> total, std::vector<ByteRange> held) {
    return ControlRecord{.asked_url = "http://site/track?id=1",
                         .reached_url = "http://media/a.mp3",
                         .validator = "\"abc-123\"",
                         .total = total,
                         .held = std::move(held)};
}

TEST(ControlRecordText, WritesAndReadsBack) {
    // Total 10 MiB (10485760) with held ranges [0, 1 MiB) and [3 MiB, 4 MiB), giving one gap in
    // the middle and one at the tail.
    const ControlRecord split = record_of(10u << 20, {{0, 1u << 20}, {3u << 20, 4u << 20}});
    const std::string text = serialise_control(split);
    EXPECT_EQ(text,
              "vellumix-control 1\nasked http://site/track?id=1\nreached http://media/a.mp3\n"
              "validator \"abc-123\"\ntotal 10485760\n"
              "range 0 1048576\nrange 3145728 4194304\nend\n");
    EXPECT_EQ(parse_control(text).record, split);

    // A date validator holds spaces and commas; a body whose size is not yet
    // known holds one range from byte 0.
    ControlRecord dated = record_of(std::nullopt, {{0, 400}});
    dated.validator = "Mon, 01 Jul 2024 08:00:00 GMT";
    EXPECT_EQ(parse_control(serialise_control(dated)).record, dated);
    EXPECT_EQ(dated.held_prefix(), 400u);
    // With no total there is nothing to measure gaps against, so map() yields nothing even though
    // 400 bytes are held from byte 0.
    EXPECT_FALSE(dated.map());
    // held_prefix counts only bytes held from byte 0, so split gives 1 MiB although 2 MiB are
    // held; held_end is where the last range stops, 4 MiB.
    EXPECT_EQ(split.held_prefix(), 1u << 20);
    EXPECT_EQ(split.held_end(), 4u << 20);
    // The gaps are what lies between and after the held ranges up to the total: [1 MiB, 3 MiB) and
    // [4 MiB, 10 MiB).
    EXPECT_EQ(split.map()->gaps(),
              (std::vector<ByteRange>{{1u << 20, 3u << 20}, {4u << 20, 10u << 20}}));

    // A body being finished: its marks make it a version 2 record, which an
    // earlier reader refuses rather than trusting its map.
    ControlRecord finishing = record_of(400, {{0, 400}});
    // Setting finishing marks is what raises the header to version 2 and adds a judged line after
    // the ranges; an unset stepped mark writes no line.
    finishing.finishing = FinishingMarks{.judged = {.size = 400, .hash = 0xfedcba9876543210ull},
                                         .stepped = std::nullopt};
    EXPECT_EQ(serialise_control(finishing),
              "vellumix-control 2\nasked http://site/track?id=1\nreached http://media/a.mp3\n"
              "validator \"abc-123\"\ntotal 400\nrange 0 400\n"
              "judged 400 fedcba9876543210\nend\n");
    EXPECT_EQ(parse_control(serialise_control(finishing)).record, finishing);
    // A stepped mark must also survive the round trip; the parser accepts it only after judged.
    finishing.finishing->stepped = BodyMark{.size = 431, .hash = 7};
    EXPECT_EQ(parse_control(serialise_control(finishing)).record, finishing);
}

TEST(ControlRecordText, RefusesFieldsThatDoNotFitOnALine) {
    // Starts from a valid record (total 5, nothing held) and applies one change, so an empty
    // result can come only from that change.
    const auto with = [](auto change) {
        ControlRecord record = record_of(5, {});
        change(record);
        return serialise_control(record);
    };
    EXPECT_EQ(with([](ControlRecord& r) { r.validator.clear(); }), "");
    // A newline inside a field would read back as extra lines, here a forged range, so the writer
    // refuses the record instead.
    EXPECT_EQ(with([](ControlRecord& r) { r.validator = "\"a\nrange 0 5\""; }), "");
    EXPECT_EQ(with([](ControlRecord& r) { r.validator = "\"a\rb\""; }), "");
    EXPECT_EQ(with([](ControlRecord& r) { r.asked_url = "http://a/\nend"; }), "");
    EXPECT_EQ(with([](ControlRecord& r) { r.reached_url.clear(); }), "");
    // Ranges it could not read back are not written either.
    EXPECT_EQ(with([](ControlRecord& r) { r.held = {{0, 6}}; }), "");
    // Without a total only a single range starting at byte 0 may be held, so a range from 1 is
    // refused; the comma operator makes both changes in one statement.
    EXPECT_EQ(with([](ControlRecord& r) { r.total.reset(), r.held = {{1, 3}}; }), "");
}

// One input the parser must refuse, a label printed when a check fails, and the error it must
// report.
struct ParseCase {
    const char* what;
    std::string text;
    ControlError error;
};

TEST(ControlRecordText, RejectsWhatWeNeverWrite) {
    const std::string urls = "asked http://a/1\nreached http://b/1.mp3\n";
    const std::string head = "vellumix-control 1\n" + urls + "validator \"v\"\ntotal 100\n";
    const std::string unknown = "vellumix-control 1\n" + urls + "validator \"v\"\ntotal unknown\n";
    // Each case breaks a single rule on otherwise valid text built from head or unknown, so the
    // expected error belongs to that rule alone.
    const ParseCase cases[] = {
        {"empty", "", ControlError::bad_format},
        {"version 2 without marks",
         "vellumix-control 2\n" + urls + "validator \"v\"\ntotal 100\nend\n",
         ControlError::bad_format},
        {"marks in version 1", head + "judged 100 0123456789abcdef\nend\n",
         ControlError::bad_format},
        {"stepped before judged",
         "vellumix-control 2\n" + urls +
             "validator \"v\"\ntotal 100\n"
             "stepped 100 0123456789abcdef\njudged 100 0123456789abcdef\nend\n",
         ControlError::bad_format},
        {"a short mark",
         "vellumix-control 2\n" + urls + "validator \"v\"\ntotal 100\njudged 100 12ab\nend\n",
         ControlError::bad_format},
        {"a mark in capitals",
         "vellumix-control 2\n" + urls +
             "validator \"v\"\ntotal 100\njudged 100 0123456789ABCDEF\nend\n",
         ControlError::bad_format},
        {"a range after the marks",
         "vellumix-control 2\n" + urls +
             "validator \"v\"\ntotal 100\njudged 100 0123456789abcdef\nrange 0 100\nend\n",
         ControlError::bad_format},
        {"another version", "vellumix-control 3\n" + urls + "validator \"v\"\ntotal 100\nend\n",
         ControlError::bad_format},
        {"a range map of an earlier version",
         "vellumix-range-map 1\ntotal 100\nvalidator \"v\"\nend\n", ControlError::bad_format},
        {"an earlier version's validators", "total 100\nif-range \"v\"\n",
         ControlError::bad_format},
        {"no addresses", "vellumix-control 1\nvalidator \"v\"\ntotal 100\nend\n",
         ControlError::bad_format},
        {"empty address",
         "vellumix-control 1\nasked \nreached http://b/\nvalidator v\ntotal 9\nend\n",
         ControlError::bad_format},
        {"no total", "vellumix-control 1\n" + urls + "validator \"v\"\nend\n",
         ControlError::bad_format},
        {"zero total", "vellumix-control 1\n" + urls + "validator \"v\"\ntotal 0\nend\n",
         ControlError::inconsistent},
        {"negative total", "vellumix-control 1\n" + urls + "validator \"v\"\ntotal -1\nend\n",
         ControlError::bad_format},
        {"total overflows",
         "vellumix-control 1\n" + urls + "validator v\ntotal 18446744073709551616\nend\n",
         ControlError::bad_format},
        {"leading zero", "vellumix-control 1\n" + urls + "validator \"v\"\ntotal 0100\nend\n",
         ControlError::bad_format},
        {"empty validator", "vellumix-control 1\n" + urls + "validator \ntotal 100\nend\n",
         ControlError::bad_format},
        {"cut before end", head + "range 0 10\n", ControlError::bad_format},
        {"cut inside a line", head + "range 0 1", ControlError::bad_format},
        {"no final newline", head + "end", ControlError::bad_format},
        {"bytes after end", head + "end\nrange 0 10\n", ControlError::bad_format},
        {"carriage returns",
         "vellumix-control 1\r\nasked http://a/\r\nreached http://b/\r\nvalidator v\r\ntotal "
         "100\r\nend\r\n",
         ControlError::bad_format},
        {"one number", head + "range 10\nend\n", ControlError::bad_format},
        {"three numbers", head + "range 0 10 20\nend\n", ControlError::bad_format},
        {"two spaces", head + "range 0  10\nend\n", ControlError::bad_format},
        {"hex", head + "range 0x0 10\nend\n", ControlError::bad_format},
        {"empty range", head + "range 10 10\nend\n", ControlError::inconsistent},
        {"reversed", head + "range 50 40\nend\n", ControlError::inconsistent},
        {"past the total", head + "range 90 101\nend\n", ControlError::inconsistent},
        {"unsorted", head + "range 50 60\nrange 10 20\nend\n", ControlError::inconsistent},
        {"overlapping", head + "range 10 30\nrange 20 40\nend\n", ControlError::inconsistent},
        {"touching (never written unmerged)", head + "range 10 20\nrange 20 30\nend\n",
         ControlError::inconsistent},
        {"a gap before the total is known", unknown + "range 10 20\nend\n",
         ControlError::inconsistent},
        {"two ranges before the total is known", unknown + "range 0 5\nrange 10 20\nend\n",
         ControlError::inconsistent},
        {"huge", head + std::string(2u << 20, 'x'), ControlError::too_large},
    };
    // Every case must yield no record as well as the right error; the huge case has no end line
    // yet reports too_large, so size is checked before format.
    for (const ParseCase& c : cases) {
        const ControlParse parsed = parse_control(c.text);
        EXPECT_FALSE(parsed.record) << c.what;
        EXPECT_EQ(parsed.error, c.error) << c.what;
    }
}

using testing::MemoryStore;

TEST(ControlFile, SavesAtOnceThenTwiceASecondOrEveryMebibyte) {
    MemoryStore store;
    // The hour-long interval never elapses here, so only the 1000-byte threshold decides when a
    // save is due.
    ControlFile file(store, SaveCadence{.every = std::chrono::hours(1), .every_bytes = 1000});
    EXPECT_FALSE(file.load());
    // Nothing is noted before a body begins.
    EXPECT_TRUE(file.note(-1, {{0, 10}}, 10));
    EXPECT_EQ(store.saves, 0);

    // begin saves at once, so a record with nothing held exists from the start of the body.
    ASSERT_TRUE(file.begin(record_of(5000, {})));
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(file.load(), record_of(5000, {}));
    EXPECT_TRUE(file.note(-1, {{0, 600}}, 600));
    EXPECT_EQ(store.saves, 1);  // not due yet
    // The byte counts passed to note add up since the last save: 600 and 600 make 1200, past the
    // 1000 threshold, so this note saves.
    EXPECT_TRUE(file.note(-1, {{0, 1200}}, 600));
    EXPECT_EQ(store.saves, 2);
    EXPECT_EQ(file.load(), record_of(5000, {{0, 1200}}));
    EXPECT_TRUE(file.note(-1, {{0, 1300}}, 100));
    // flush saves the 100 bytes noted since the last save even though they are under the
    // threshold.
    EXPECT_TRUE(file.flush(-1));
    EXPECT_EQ(file.load(), record_of(5000, {{0, 1300}}));
    EXPECT_TRUE(file.flush(-1));
    EXPECT_EQ(store.saves, 3);  // nothing new: not saved again

    store.refuse = true;
    // 1100 new bytes make a save due; the refusing store makes it fail, and note reports the
    // failure.
    EXPECT_FALSE(file.note(-1, {{0, 2400}}, 1100));
    EXPECT_EQ(file.load(), record_of(5000, {{0, 1300}}));  // the last good one stays
    // After remove the store holds no text at all rather than an empty record.
    file.remove();
    EXPECT_FALSE(store.text);
}

}  // namespace
}  // namespace vx
