#pragma once

// The collection's one thread: it opens the file and runs every read and
// write, one job after another, so that no other thread (the window's least
// of all) ever calls SQLite. Jobs queued when it goes are still run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"

namespace vx {

// Seconds since the epoch, as the collection records times.
std::int64_t seconds_now();

class CollectionWorker {
  public:
    // The job's store; null when the program runs without a collection.
    using Job = std::function<void(CollectionStore*)>;
    // Told once, on the worker's thread, how the file opened.
    using Opened = std::function<void(CollectionStatus, const std::filesystem::path& put_aside)>;

    CollectionWorker(std::filesystem::path file, Opened opened = {});
    ~CollectionWorker();
    CollectionWorker(const CollectionWorker&) = delete;
    CollectionWorker& operator=(const CollectionWorker&) = delete;

    // Any thread may post; jobs run in the order posted.
    void post(Job job);
    // `tick` runs on the worker every `interval` and once more as it ends.
    void set_tick(std::chrono::milliseconds interval, Job tick);
    // Waits until every job posted so far has run (for tests and benchmarks).
    void drain();

  private:
    void run();

    const std::filesystem::path file_;
    Opened opened_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Job> jobs_;
    std::uint64_t posted_ = 0;
    std::uint64_t done_ = 0;
    Job tick_;
    std::chrono::milliseconds interval_{0};
    bool ending_ = false;
    std::optional<CollectionStore> store_;
    // Last: it starts once everything above exists.
    std::thread thread_;
};

}  // namespace vx
