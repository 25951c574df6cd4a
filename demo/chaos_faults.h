#pragma once

// A media server that breaks a share of its answers, from a seed: a body cut
// at a random byte, a 503 with Retry-After, or a body that goes silent for a
// long while and then ends. The fates are drawn in the order the answers go
// out, so two runs on sites with the same seed meet the same faults in the
// same order, whichever tool asks.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vx {

struct ChaosOptions {
    int broken_percent = 0;  // 0: every answer is whole
    std::uint64_t seed = 0;
    std::chrono::seconds silence{35};
};

enum class ChaosBreak { none, cut, busy, silent };

struct ChaosAnswer {
    ChaosBreak kind = ChaosBreak::none;
    // For cut and silent: the body bytes sent before the break, below the
    // body's length.
    std::size_t send_limit = 0;
    std::chrono::seconds retry_after{0};  // for busy
};

// The fate of the answer numbered `index` (from 0) whose body has `length`
// bytes. A pure function of its arguments.
ChaosAnswer chaos_answer(const ChaosOptions& options, std::uint64_t index, std::size_t length);

// Where an answer of `body_length` bytes, a part of a file of `file_size`
// bytes, breaks off: at the same share of it as the fate's byte is of the
// file. The whole body when the fate breaks no body.
std::size_t chaos_send_limit(const ChaosAnswer& answer, std::size_t file_size,
                             std::size_t body_length);

// The site's side: numbers its answers as they go out.
class ChaosFaults {
  public:
    explicit ChaosFaults(const ChaosOptions& options) : options_(options) {}

    bool active() const noexcept { return options_.broken_percent > 0; }
    ChaosAnswer next(std::size_t length) { return chaos_answer(options_, count_++, length); }
    const ChaosOptions& options() const noexcept { return options_; }

  private:
    const ChaosOptions options_;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace vx
