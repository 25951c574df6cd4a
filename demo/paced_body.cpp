#include "demo/paced_body.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace vx {
namespace {

constexpr std::size_t kUnpacedChunk = 64 * 1024;
constexpr std::size_t kSmallestSlice = 1024;

struct BodyState {
    BodyPlan plan;
    BodySource source;
    BodyHooks hooks;
    std::optional<std::chrono::steady_clock::time_point> started;
};

}  // namespace

std::size_t pace_slice(std::size_t pace) {
    return std::clamp<std::size_t>(pace / 100, kSmallestSlice, kUnpacedChunk);
}

httplib::ContentProvider paced_body(const BodyPlan& plan, BodySource source, BodyHooks hooks) {
    auto state = std::make_shared<BodyState>(
        BodyState{plan, std::move(source), std::move(hooks), std::nullopt});
    return [state](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        const BodyPlan& plan = state->plan;
        // Returning false closes the connection with the body unfinished.
        if (offset >= plan.send_limit) {
            return false;
        }
        const std::size_t slice = plan.pace > 0 ? pace_slice(plan.pace) : kUnpacedChunk;
        const std::size_t count = std::min(slice, plan.send_limit - offset);
        if (plan.pace > 0) {
            // The slice's last byte is due when the pace says so, counted from
            // the body's first slice, so that sleeping late never adds up.
            const auto now = std::chrono::steady_clock::now();
            const auto start = state->started.value_or(now);
            state->started = start;
            const auto due =
                start + std::chrono::microseconds((offset + count) * 1'000'000ULL / plan.pace);
            if (!state->hooks.wait_until(due)) {
                return false;
            }
        } else if (!state->hooks.wait_until(std::chrono::steady_clock::now())) {
            return false;
        }
        Bytes chunk;
        state->source(plan.first + offset, count, chunk);
        if (chunk.empty()) {
            return false;
        }
        if (!sink.write(chunk.data(), chunk.size())) {
            return false;
        }
        // Counted once the socket took it all: a chunk still waiting for room
        // has not left the server.
        if (state->hooks.count_sent) {
            state->hooks.count_sent(chunk.size());
        }
        return true;
    };
}

}  // namespace vx
