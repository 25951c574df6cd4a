#pragma once

// Tells a request handler whether its request is the first on its connection,
// so that a far network can charge the connection's setup. The server library
// serves each connection on one of its pool threads from start to end: the
// pool marks the thread when it takes up a connection, and the first request
// handled there takes the mark.

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace vx {

class FreshConnections {
  public:
    void mark_current_thread();
    // True once after each mark of the calling thread.
    bool take_for_current_thread();
    std::size_t connections_taken_up() const;

  private:
    mutable std::mutex mutex_;
    std::unordered_set<std::thread::id> marked_;
    std::size_t count_ = 0;
};

// The server's usual thread pool, marking each connection's thread.
class MarkingThreadPool final : public httplib::ThreadPool {
  public:
    MarkingThreadPool(std::size_t threads, FreshConnections& fresh)
        : httplib::ThreadPool(threads), fresh_(fresh) {}

    void enqueue(std::function<void()> serve_connection) override;

  private:
    FreshConnections& fresh_;
};

}  // namespace vx
