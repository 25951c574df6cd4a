// A done or failed row's values as the last list keeps them in its note.

#include "app/collection/stored_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(StoredOutcome, NotesAreAsciiAndReadBackAsTheValues) {
    const TrackFailed failures[] = {
        {.failure = failure_of(FailureKind::http_status, {.http_status = 503}), .retries = 3},
        {.failure = failure_of(FailureKind::cut_off, {.curl_code = 18}),
         .received = 3 << 20,
         .total = 10 << 20},
        {.failure = failure_of(
             FailureKind::not_audio,
             {.refused = RefusedBody{"text/html; a=b&c=%", std::string("\0\xB2\xE2&=%", 6)}}),
         .proxied = true},
        {.failure = failure_of(FailureKind::bad_address),
         .no_address = true,
         .page = PageFailure{.host = "www.\xE4\xB8\xAD.localhost",
                             .call = {WebAccessOutcome::Kind::send_failed, 0},
                             .transport_code = 7,
                             .proxied = true}},
        {.failure = failure_of(FailureKind::write_failed, {.system_error = 28})},
    };
    for (const TrackFailed& failed : failures) {
        const std::string note = stored_note(failed);
        for (const char c : note) {
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << note;
        }
        EXPECT_EQ(restored_failure(failed.failure.kind, note), failed) << note;
    }
    for (const TrackDone& done : {TrackDone{}, TrackDone{.unchanged = true},
                                  TrackDone{.tags_left = TagsLeft::unreadable}}) {
        EXPECT_EQ(restored_done(stored_note(done)), done);
    }
}

// The words an earlier version kept, and notes a later one or a hand wrote,
// read as no detail rather than as anything made up.
TEST(StoredOutcome, NotesOfNoKnownFormReadAsNoDetail) {
    const std::string notes[] = {
        "\xB7\xFE\xCE\xF1\xC6\xF7\xBE\xDC\xBE\xF8\xA3\xBAHTTP 404",  // 服务器拒绝：HTTP 404
        "status=abc&retries=-",
        "status=%ZZ",
        "page=99&tags_left=7",
    };
    for (const std::string& note : notes) {
        EXPECT_EQ(restored_failure(FailureKind::http_status, note),
                  TrackFailed{.failure = failure_of(FailureKind::http_status)})
            << note;
        EXPECT_EQ(restored_done(note), TrackDone{}) << note;
    }
    // Keys it does not know are passed over; those it knows still count.
    EXPECT_EQ(restored_failure(FailureKind::http_status, "later=1&status=404").failure.http_status,
              404);
}

}  // namespace
}  // namespace vx
