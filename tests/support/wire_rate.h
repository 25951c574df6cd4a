#pragma once

// The rate a server sends at, as the server counts it: a thread that reads a
// running count of body bytes sent every few milliseconds, and the rate from
// a while after the first byte to the last, so that a limit's start, which
// needs a moment to take hold, is left out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace vx::testing {

struct ByteSample {
    std::chrono::steady_clock::time_point at;
    std::uint64_t bytes;  // the count at that moment
};

class ServerByteClock {
  public:
    explicit ServerByteClock(std::function<std::uint64_t()> count,
                             std::chrono::milliseconds every = std::chrono::milliseconds(5))
        : thread_([this, count = std::move(count), every](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  samples_.push_back(ByteSample{std::chrono::steady_clock::now(), count()});
                  std::this_thread::sleep_for(every);
              }
              samples_.push_back(ByteSample{std::chrono::steady_clock::now(), count()});
          }) {}

    // Ends the sampling; the samples in the order taken.
    std::vector<ByteSample> stop() {
        thread_.request_stop();
        thread_.join();
        return std::move(samples_);
    }

  private:
    std::vector<ByteSample> samples_;  // written by the thread only, read after it ends
    std::jthread thread_;
};

struct WireRate {
    double bytes_per_second = 0;
    double seconds = 0;  // the span measured: from `settle` after the first byte to the last
};

// Zero rate when the bytes did not go on past `settle` after the first one.
inline WireRate wire_rate(const std::vector<ByteSample>& samples,
                          std::chrono::steady_clock::duration settle) {
    if (samples.empty()) {
        return {};
    }
    const std::uint64_t before = samples.front().bytes;
    const std::uint64_t after = samples.back().bytes;
    const ByteSample* first = nullptr;
    const ByteSample* settled = nullptr;
    const ByteSample* last = nullptr;
    for (const ByteSample& sample : samples) {
        if (first == nullptr && sample.bytes > before) {
            first = &sample;
        }
        if (first != nullptr && settled == nullptr && sample.at >= first->at + settle) {
            settled = &sample;
        }
        if (last == nullptr && sample.bytes == after) {
            last = &sample;
        }
    }
    if (settled == nullptr || last == nullptr || last->at <= settled->at) {
        return {};
    }
    const double seconds = std::chrono::duration<double>(last->at - settled->at).count();
    return {static_cast<double>(last->bytes - settled->bytes) / seconds, seconds};
}

}  // namespace vx::testing
