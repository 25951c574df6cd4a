// The broken-answer plan: the same seed gives the same fates, the share and
// the shapes are as asked, and the media server carries each fate out.

#include "demo/chaos_faults.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "demo/demo_site.h"
#include "tests/demo/http_get.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::http_get;

constexpr std::size_t kLength = 6u << 20;

TEST(ChaosPlan, TheSameSeedGivesTheSameFatesAndAnotherSeedOthers) {
    const ChaosOptions options{.broken_percent = 30, .seed = 7};
    const ChaosOptions other{.broken_percent = 30, .seed = 8};
    int differing = 0;
    for (std::uint64_t index = 0; index < 1000; ++index) {
        const ChaosAnswer first = chaos_answer(options, index, kLength);
        const ChaosAnswer again = chaos_answer(options, index, kLength);
        ASSERT_EQ(first.kind, again.kind) << index;
        ASSERT_EQ(first.send_limit, again.send_limit) << index;
        ASSERT_EQ(first.retry_after, again.retry_after) << index;
        const ChaosAnswer elsewhere = chaos_answer(other, index, kLength);
        differing += elsewhere.kind != first.kind || elsewhere.send_limit != first.send_limit;
    }
    EXPECT_GT(differing, 200);

    // The site's counter walks the same plan.
    ChaosFaults faults(options);
    for (std::uint64_t index = 0; index < 50; ++index) {
        EXPECT_EQ(faults.next(kLength).send_limit,
                  chaos_answer(options, index, kLength).send_limit);
    }
}

TEST(ChaosPlan, ShareAndShapesOfTheBrokenAnswers) {
    struct Case {
        int percent;
        std::size_t length;
        int least_broken;  // of 3000 answers
        int most_broken;
    };
    const Case cases[] = {
        {0, kLength, 0, 0},   {30, kLength, 810, 990}, {100, kLength, 3000, 3000},
        {100, 1, 3000, 3000},  // a one-byte body can only be cut before its byte
        {100, 0, 3000, 3000},  // an empty body can only be refused
    };
    for (const Case& c : cases) {
        const ChaosOptions options{.broken_percent = c.percent, .seed = 2026};
        std::array<int, 4> kinds{};
        for (std::uint64_t index = 0; index < 3000; ++index) {
            const ChaosAnswer answer = chaos_answer(options, index, c.length);
            ++kinds[static_cast<std::size_t>(answer.kind)];
            switch (answer.kind) {
                case ChaosBreak::none:
                    break;
                case ChaosBreak::busy:
                    EXPECT_GE(answer.retry_after, 1s);
                    EXPECT_LE(answer.retry_after, 3s);
                    break;
                case ChaosBreak::cut:
                case ChaosBreak::silent:
                    EXPECT_LT(answer.send_limit, c.length);
                    break;
            }
        }
        const int broken = 3000 - kinds[static_cast<std::size_t>(ChaosBreak::none)];
        EXPECT_GE(broken, c.least_broken) << c.percent << " " << c.length;
        EXPECT_LE(broken, c.most_broken) << c.percent << " " << c.length;
        for (const ChaosBreak kind : {ChaosBreak::cut, ChaosBreak::busy, ChaosBreak::silent}) {
            const int seen = kinds[static_cast<std::size_t>(kind)];
            if (c.length == 0) {
                EXPECT_EQ(seen, kind == ChaosBreak::busy ? broken : 0);
            } else if (broken > 0) {
                // Each way about a third of the broken answers.
                EXPECT_GT(seen, broken / 4) << static_cast<int>(kind);
            }
        }
    }
}

TEST(ChaosPlan, ARangeBreaksAtTheSameShareAsTheFile) {
    struct Case {
        ChaosBreak kind;
        std::size_t file_byte;
        std::size_t body_length;
        std::size_t send_limit;
    };
    const Case cases[] = {
        {ChaosBreak::cut, 333, 1000, 333},    // the whole file
        {ChaosBreak::silent, 500, 200, 100},  // a range of a fifth
        {ChaosBreak::cut, 0, 200, 0},         // before the first byte
        {ChaosBreak::busy, 0, 200, 200},      // no body to break
        {ChaosBreak::none, 0, 200, 200},
    };
    for (const Case& c : cases) {
        const ChaosAnswer answer{.kind = c.kind, .send_limit = c.file_byte};
        EXPECT_EQ(chaos_send_limit(answer, 1000, c.body_length), c.send_limit)
            << static_cast<int>(c.kind) << " " << c.body_length;
    }
}

// Every answer broken, with a short silence: each answer, whole or ranged, is
// what the plan says.
TEST(ChaosSite, MediaAnswersFollowThePlan) {
    const ChaosOptions options{.broken_percent = 100, .seed = 12, .silence = 1s};
    DemoSite site(DemoSiteOptions{.tracks_per_page = 1, .mp3_size = 64 * 1024, .chaos = options});
    const DemoTrack& track = site.tracks(1).front();
    const std::string address = site.addresses().media_base.str() + track.media_id.str() + ".mp3";
    const Bytes file = site.mp3_file(track);
    std::array<bool, 4> met{};
    for (std::uint64_t index = 0; index < 9; ++index) {
        const ChaosAnswer planned = chaos_answer(options, index, file.size());
        met[static_cast<std::size_t>(planned.kind)] = true;
        // Every other answer is for a range, which breaks at its own share.
        const std::size_t first = index % 2 == 0 ? 0 : 16 * 1024;
        const std::string range =
            first == 0 ? std::string() : "Range: bytes=" + std::to_string(first) + "-\r\n";
        const auto start = std::chrono::steady_clock::now();
        const auto answer = http_get(address, 5000, range);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(answer.has_value()) << index;
        if (planned.kind == ChaosBreak::busy) {
            EXPECT_EQ(answer->status, 503) << index;
            EXPECT_NE(
                answer->head.find("Retry-After: " + std::to_string(planned.retry_after.count())),
                std::string::npos)
                << index;
            continue;
        }
        const std::size_t length = file.size() - first;
        EXPECT_EQ(answer->status, first == 0 ? 200 : 206) << index;
        EXPECT_EQ(answer->content_length, length) << index;
        EXPECT_EQ(answer->body, file.substr(first, chaos_send_limit(planned, file.size(), length)))
            << index;
        if (planned.kind == ChaosBreak::silent) {
            EXPECT_GE(took, 900ms) << index;
        }
    }
    // The seed was chosen so that the nine answers show every way of breaking,
    // cuts and silences both on whole and on ranged answers.
    EXPECT_TRUE(met[1] && met[2] && met[3]);
}

}  // namespace
}  // namespace vx
