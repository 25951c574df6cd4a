/*
 * Draws each answer's fate from words hashed from the seed and the answer number: draw 0 decides
 * whether it breaks, draw 1 how, and draw 2 the retry delay or the break byte. chaos_send_limit
 * scales that byte to a ranged body.
 */
#include "demo/chaos_faults.h"

#include <algorithm>

namespace vx {
namespace {

// SplitMix64: one well-mixed word per (seed, index, draw), the same on every
// platform and standard library.
std::uint64_t mixed(std::uint64_t seed, std::uint64_t index, std::uint64_t draw) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (index * 4 + draw + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kLongestRetryAfter = 3;

}  // namespace

ChaosAnswer chaos_answer(const ChaosOptions& options, std::uint64_t index, std::size_t length) {
    // With broken_percent 30, an answer breaks when draw 0 mod 100 is 0 to 29; a percent of 0 or
    // less breaks nothing.
    if (options.broken_percent <= 0 ||
        mixed(options.seed, index, 0) % 100 >= static_cast<std::uint64_t>(options.broken_percent)) {
        return {};
    }
    const std::uint64_t way = mixed(options.seed, index, 1) % 3;
    // An empty body has no byte to break at, so it is answered busy; retry_after is 1 + draw mod
    // 3, from 1 to 3 s.
    if (way == 0 || length == 0) {
        return ChaosAnswer{.kind = ChaosBreak::busy,
                           .retry_after = std::chrono::seconds(1 + mixed(options.seed, index, 2) %
                                                                       kLongestRetryAfter)};
    }
    const std::size_t send_limit = mixed(options.seed, index, 2) % length;
    return ChaosAnswer{.kind = way == 1 ? ChaosBreak::cut : ChaosBreak::silent,
                       .send_limit = send_limit};
}

std::size_t chaos_send_limit(const ChaosAnswer& answer, std::size_t file_size,
                             std::size_t body_length) {
    if ((answer.kind != ChaosBreak::cut && answer.kind != ChaosBreak::silent) || file_size == 0) {
        return body_length;
    }
    if (body_length == file_size) {
        return answer.send_limit;
    }
    // A 1000-byte range of a 4000-byte file whose fate breaks at byte 2000 stops after 500 bytes,
    // half its length.
    const double share = static_cast<double>(answer.send_limit) / static_cast<double>(file_size);
    return std::min(body_length,
                    static_cast<std::size_t>(share * static_cast<double>(body_length)));
}

}  // namespace vx
