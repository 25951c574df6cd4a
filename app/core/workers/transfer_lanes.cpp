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
    Lanes(const std::function<int()>& wanted, int count, const TransferControl& control,
          const std::function<void(int)>& step)
        : wanted_(wanted), count_(count), control_(control), step_(step) {}

    // Adds lanes as wanted until every row is taken and every lane has ended.
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            add_wanted_lanes(lock);
            if (running_ == 0 && (next_ >= count_ || over())) {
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
        while (!over() && running_ < std::min(wanted_count(), count_ - next_)) {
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
        while (!over() && next_ < count_ && running_ <= wanted_count()) {
            const int row = next_++;
            lock.unlock();
            try {
                step_(row);
            } catch (const WorkerStopped&) {
                // The other lanes meet the same stop at their next step.
                lock.lock();
                stopped_ = true;
                break;
            }
            lock.lock();
        }
        --running_;
        changed_.notify_all();
    }

    const std::function<int()>& wanted_;
    const int count_;
    const TransferControl& control_;
    const std::function<void(int)>& step_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;
    int running_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void run_in_lanes(const std::function<int()>& lanes, int count, const TransferControl& control,
                  const std::function<void(int)>& step) {
    Lanes(lanes, count, control, step).watch();
    pace(control);
}

}  // namespace vx
