/*
 * Hands a search's running row count and its end to a waiting reader under one mutex; each update
 * wakes every waiter.
 */
#include "app/core/workers/search_feed.h"

namespace vx {

void SearchFeed::rows_appended(int rows) {
    {
        const std::lock_guard lock(mutex_);
        // Overwritten, not added to: callers pass the total so far.
        rows_.count = rows;
    }
    changed_.notify_all();
}

void SearchFeed::ended() {
    {
        const std::lock_guard lock(mutex_);
        rows_.ended = true;
    }
    changed_.notify_all();
}

SearchFeed::Rows SearchFeed::rows() const {
    const std::lock_guard lock(mutex_);
    return rows_;
}

SearchFeed::Rows SearchFeed::wait_beyond(int seen, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return rows_.count > seen || rows_.ended; });
    return rows_;
}

}  // namespace vx
