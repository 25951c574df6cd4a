#pragma once

// Watches a named pipe while a step that must not wait on it runs. Should the
// step still run after the bound, it is taken to be stuck opening or reading
// the pipe: the watch then opens both ends, so that the step can finish and
// the suite does not hang, and reports that it had to.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vx::testing {

inline bool make_fifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

class FifoWatch {
  public:
    FifoWatch(std::filesystem::path fifo, std::chrono::milliseconds bound)
        : fifo_(std::move(fifo)), thread_([this, bound] { watch(bound); }) {}
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    ~FifoWatch() {
        step_done();
        thread_.join();
    }

    // Marks the watched step as over; returns whether it had to be released.
    bool step_done() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        const std::lock_guard lock(mutex_);
        return released_;
    }

  private:
    void watch(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, bound, [this] { return done_; })) {
            return;
        }
        released_ = true;
        // The read end frees a writer stuck in open() and takes what it
        // writes; the write end, closed at once, frees a stuck reader with an
        // end of file.
        const int read_end = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int write_end = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (write_end >= 0) {
            ::close(write_end);
        }
        // Kept open until the step is over, lest its writes meet a closed pipe.
        changed_.wait(lock, [this] { return done_; });
        if (read_end >= 0) {
            ::close(read_end);
        }
    }

    std::filesystem::path fifo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace vx::testing
