#include "app/core/transfer_lanes.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "app/core/paced_track_list.h"

namespace vx {

void run_in_lanes(int lanes, int count, const TransferControl& control,
                  const std::function<void(int)>& step) {
    std::atomic<int> next{0};
    const auto lane = [&] {
        try {
            for (int i = next++; i < count; i = next++) {
                step(i);
            }
        } catch (const WorkerStopped&) {
            // The other lanes meet the same stop at their next step.
        }
    };
    std::vector<std::thread> others;
    const int wanted = std::clamp(lanes, 1, std::max(count, 1));
    for (int i = 1; i < wanted; ++i) {
        try {
            others.emplace_back(lane);
        } catch (const std::system_error&) {
            break;  // out of threads: the lanes that started do the work
        }
    }
    lane();
    for (std::thread& other : others) {
        other.join();
    }
    pace(control);
}

}  // namespace vx
