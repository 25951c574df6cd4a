/*
 * Sets up one curl share for open connections and DNS answers, and lend_to attaches it to an easy
 * handle. The static lock callbacks receive the pool as user data and guard each kind of data with
 * its own mutex.
 */
#include "http/connection_pool.h"

#include "http/curl_handle.h"

namespace vx {

ConnectionPool::ConnectionPool() {
    ensure_curl_started();
    share_.reset(curl_share_init());
    // Without a share, lend_to leaves each handle on its own connections.
    if (!share_) {
        return;
    }
    curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &ConnectionPool::lock);
    curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &ConnectionPool::unlock);
    curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

ConnectionPool::~ConnectionPool() = default;

void ConnectionPool::lend_to(CURL* easy) {
    if (share_) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share_.get());
    }
}

void ConnectionPool::lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    // Any data other than DNS, share-level locks included, takes the connections mutex.
    auto* pool = static_cast<ConnectionPool*>(user);
    (data == CURL_LOCK_DATA_DNS ? pool->names_ : pool->connections_).lock();
}

void ConnectionPool::unlock(CURL*, curl_lock_data data, void* user) {
    auto* pool = static_cast<ConnectionPool*>(user);
    (data == CURL_LOCK_DATA_DNS ? pool->names_ : pool->connections_).unlock();
}

}  // namespace vx
