#pragma once

// Connections kept open between requests. A call of web_access opens its own
// connection and closes it, as the program always has; a worker that fetches
// many pages of one site side by side may hand its calls a pool, so that each
// request after the first on a connection costs one round trip, not three.

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vx {

class ConnectionPool {
  public:
    ConnectionPool();
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Lets `easy` take its connection from the pool and leave it there; safe
    // for transfers on several threads at once. Does nothing when the pool
    // could not be set up.
    void lend_to(CURL* easy);

  private:
    static void lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* user);
    static void unlock(CURL* easy, curl_lock_data data, void* user);

    struct ShareDeleter {
        void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
    };
    // The locks outlive the share, which may call them while cleaning up.
    std::mutex connections_;
    std::mutex names_;
    std::unique_ptr<CURLSH, ShareDeleter> share_;
};

}  // namespace vx
