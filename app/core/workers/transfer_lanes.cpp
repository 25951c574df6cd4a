#include "app/core/workers/transfer_lanes.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/core/run/transfer_settings.h"
#include "app/core/workers/paced_track_list.h"

namespace vx {
namespace {

// The lanes of one run and the rows they share out.
class Lanes {
  public:
    // `rows_left`: at most how many rows are still to come, so that no lane
    // starts with nothing to do.
    Lanes(const std::function<int()>& wanted, const NextRow& next,
          const std::function<int()>& rows_left, const TransferControl& control,
          const LaneStep& step)
        : wanted_(wanted), next_row_(next), rows_left_(rows_left), control_(control), step_(step) {}

    // Adds lanes as wanted until every row is taken and every lane has ended.
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            add_wanted_lanes(lock);
            if (running_ == 0 && (exhausted_ || rows_left_() <= 0 || over())) {
                break;
            }
            changed_.wait_for(lock, kLaneCountLook);
        }
        lock.unlock();
        for (std::thread& lane : threads_) {
            lane.join();
        }
    }

  private:
    int wanted_count() const { return std::clamp(wanted_(), 1, kMaxParallelTransfers); }
    bool over() const { return stopped_ || control_.stopped(); }

    void add_wanted_lanes(std::unique_lock<std::mutex>& lock) {
        while (!over() && !exhausted_ && running_ < std::min(wanted_count(), rows_left_())) {
            ++running_;
            try {
                threads_.emplace_back([this] { lane(); });
            } catch (const std::system_error&) {
                --running_;
                if (running_ > 0) {
                    return;  // out of threads: the lanes that run do the work
                }
                // Not even one: the watching thread runs the rows itself.
                ++running_;
                lock.unlock();
                lane();
                lock.lock();
            }
        }
    }

    // Takes rows until none is left, Stop came, or fewer lanes are wanted.
    void lane() {
        std::unique_lock lock(mutex_);
        while (!over() && !exhausted_ && running_ <= wanted_count()) {
            lock.unlock();
            const std::optional<int> row = next_row_();
            if (!row) {
                lock.lock();
                exhausted_ = true;
                break;
            }
            const bool go_on = step_(*row);
            lock.lock();
            if (!go_on) {
                // The other lanes meet the same stop at their next step.
                stopped_ = true;
                break;
            }
        }
        --running_;
        changed_.notify_all();
    }

    const std::function<int()>& wanted_;
    const NextRow& next_row_;
    const std::function<int()>& rows_left_;
    const TransferControl& control_;
    const LaneStep& step_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool exhausted_ = false;
    int running_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

bool run_in_lanes(const std::function<int()>& lanes, int count, const TransferControl& control,
                  const LaneStep& step) {
    std::mutex mutex;
    int next = 0;
    const NextRow next_row = [&]() -> std::optional<int> {
        const std::lock_guard lock(mutex);
        return next < count ? std::optional<int>(next++) : std::nullopt;
    };
    const std::function<int()> rows_left = [&] {
        const std::lock_guard lock(mutex);
        return count - next;
    };
    Lanes(lanes, next_row, rows_left, control, step).watch();
    return pace(control);
}

bool run_in_lanes(const std::function<int()>& lanes, const NextRow& next,
                  const TransferControl& control, const LaneStep& step) {
    const std::function<int()> unknown = [] { return kMaxParallelTransfers; };
    Lanes(lanes, next, unknown, control, step).watch();
    return pace(control);
}

}  // namespace vx
