/*
 * Keeps a mutex-guarded set of pool threads that have just taken up a connection, plus a running
 * count of them. The first request handled on a marked thread takes its mark.
 */
#include "demo/fresh_connections.h"

#include <utility>

namespace vx {

void FreshConnections::mark_current_thread() {
    const std::lock_guard lock(mutex_);
    // Marking a thread that is still marked leaves the set unchanged but still raises the count.
    marked_.insert(std::this_thread::get_id());
    ++count_;
}

bool FreshConnections::take_for_current_thread() {
    const std::lock_guard lock(mutex_);
    return marked_.erase(std::this_thread::get_id()) > 0;
}

std::size_t FreshConnections::connections_taken_up() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

void MarkingThreadPool::enqueue(std::function<void()> serve_connection) {
    httplib::ThreadPool::enqueue([this, serve = std::move(serve_connection)] {
        // The mark is set before the connection is served, so the first request's handler on this
        // thread finds it.
        fresh_.mark_current_thread();
        serve();
    });
}

}  // namespace vx
