// What a download does with each kind of answer, given what it holds.

#include "download/resume_decision.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vx {
namespace {

using A = ResumeAction;
using R = ContentRange;
// Stands for an absent optional field (a Content-Range part, a length or a total) in the rows
// below.
constexpr auto none = std::nullopt;

TEST(ResumeDecision, Table) {
    // One row: the reply's facts, what the download already holds, and the decision expected for
    // them.
    struct Case {
        std::string_view what;
        // Status, then Content-Range as first byte, last byte and total, then the body's length.
        ResponseFacts response;
        // The held bytes, the asked offset, then the total kept from before, if any.
        HeldBytes held;
        ResumeDecision expected;
    };
    // An unasked 206 counts only when it covers the whole body, 0 to 999 of 1000, and then it is a
    // fresh start. With '*' as its total, 400 held plus a 600-byte body gives 1000; with no length
    // the total stays unknown. A 416 completes only when its total equals the held 1000 and any
    // kept total; 1200 or a kept 900 asks again.
    const Case cases[] = {
        // The first request, or one without Range.
        {"200, first request", {200, none, 1000}, {0, 0, none}, {A::start_over, 1000}},
        {"200 without a length", {200, none, none}, {0, 0, none}, {A::start_over, none}},
        {"204", {204, none, 0}, {0, 0, none}, {A::start_over, 0}},
        {"404", {404, none, 10}, {0, 0, none}, {A::refuse_status, none}},
        {"302 not followed", {302, none, none}, {0, 0, none}, {A::refuse_status, none}},
        {"206 of the whole body, unasked",
         {206, R{0, 999, 1000}, 1000},
         {0, 0, none},
         {A::start_over, 1000}},
        {"206 of a part, unasked",
         {206, R{0, 499, 1000}, 500},
         {0, 0, none},
         {A::refuse_partial, none}},
        {"206 from the middle, unasked",
         {206, R{500, 999, 1000}, 500},
         {0, 0, none},
         {A::refuse_partial, none}},
        {"206 without a total, unasked",
         {206, R{0, 999, none}, 1000},
         {0, 0, none},
         {A::refuse_partial, none}},
        {"206 without Content-Range, unasked",
         {206, none, 1000},
         {0, 0, none},
         {A::refuse_partial, none}},
        {"416, unasked", {416, R{none, none, 1000}, 0}, {0, 0, none}, {A::refuse_status, none}},

        // A continuation asked from byte 400.
        {"206 that fits", {206, R{400, 999, 1000}, 600}, {400, 400, 1000}, {A::append, 1000}},
        {"206 that fits, no total kept",
         {206, R{400, 999, 1000}, 600},
         {400, 400, none},
         {A::append, 1000}},
        {"206 with '*' total takes the kept one",
         {206, R{400, 999, none}, 600},
         {400, 400, 1000},
         {A::append, 1000}},
        {"206 with '*', total from the length",
         {206, R{400, 999, none}, 600},
         {400, 400, none},
         {A::append, 1000}},
        {"206 with '*' and no length",
         {206, R{400, 999, none}, none},
         {400, 400, none},
         {A::append, none}},
        {"206 from elsewhere",
         {206, R{0, 999, 1000}, 1000},
         {400, 400, 1000},
         {A::ask_again, none}},
        {"206 of another size",
         {206, R{400, 1199, 1200}, 800},
         {400, 400, 1000},
         {A::ask_again, none}},
        {"206 without Content-Range", {206, none, 600}, {400, 400, 1000}, {A::ask_again, none}},
        {"200: the validator changed", {200, none, 1200}, {400, 400, 1000}, {A::start_over, 1200}},
        {"503 while resuming", {503, none, none}, {400, 400, 1000}, {A::refuse_status, none}},

        // Asked past the end.
        {"416 with the held size",
         {416, R{none, none, 1000}, 0},
         {1000, 1000, 1000},
         {A::complete, 1000}},
        {"416, held size, no total kept",
         {416, R{none, none, 1000}, 0},
         {1000, 1000, none},
         {A::complete, 1000}},
        {"416 with another size",
         {416, R{none, none, 1200}, 0},
         {1000, 1000, none},
         {A::ask_again, none}},
        {"416 against the kept total",
         {416, R{none, none, 1000}, 0},
         {1000, 1000, 900},
         {A::ask_again, none}},
        {"416 without Content-Range", {416, none, 0}, {1000, 1000, 1000}, {A::ask_again, none}},
        {"416 naming a range", {416, R{0, 9, 1000}, 0}, {1000, 1000, 1000}, {A::ask_again, none}},
    };
    // Only the action and the total are compared, each tagged with the row's description so that a
    // failing row names itself.
    for (const Case& c : cases) {
        const ResumeDecision decision = decide_resume(c.response, c.held);
        EXPECT_EQ(decision.action, c.expected.action) << c.what;
        EXPECT_EQ(decision.total, c.expected.total) << c.what;
    }
}

}  // namespace
}  // namespace vx
