#pragma once

// How a step that can fail reports back: success, or failure with its reason.
// Results that carry more (a status, a byte count, an exit code) embed it, so
// every failure travels the same way and says why.

#include <string>
#include <utility>

namespace vx {

struct Outcome {
    bool ok = false;
    // Why it failed, in words for a person; empty on success.
    std::string reason;

    static Outcome success() { return {.ok = true, .reason = {}}; }
    static Outcome failure(std::string why) { return {.ok = false, .reason = std::move(why)}; }
};

}  // namespace vx
