#pragma once

// The rows one search appends to the list while it reads the pager's pages,
// as the resolve run it started sees them: that run visits rows as they come,
// only those of this search's list, and ends once the search has ended.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vx {

class SearchFeed {
  public:
    // `generation`: the list the search cleared and fills.
    explicit SearchFeed(std::uint64_t generation) : generation_(generation) {}

    std::uint64_t generation() const { return generation_; }

    // The search's rows now number `rows`, each complete.
    void rows_appended(int rows);
    // The search appends nothing more, whether it finished or was stopped.
    void ended();

    struct Rows {
        int count = 0;
        bool ended = false;
    };
    Rows rows() const;
    // Waits until more than `seen` rows are there or the search has ended, at
    // most for `limit`.
    Rows wait_beyond(int seen, std::chrono::milliseconds limit) const;

  private:
    const std::uint64_t generation_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Rows rows_;
};

// Ends the feed when the search leaves, however it leaves.
class SearchFeedEnd {
  public:
    explicit SearchFeedEnd(SearchFeed& feed) : feed_(feed) {}
    ~SearchFeedEnd() { feed_.ended(); }
    SearchFeedEnd(const SearchFeedEnd&) = delete;
    SearchFeedEnd& operator=(const SearchFeedEnd&) = delete;

  private:
    SearchFeed& feed_;
};

}  // namespace vx
