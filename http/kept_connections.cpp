/*
 * Pools idle curl multi handles under a lock: borrow takes the most recently returned one or makes
 * a new one, and a Lease's destructor gives it back.
 */
#include "http/kept_connections.h"

namespace vx {

KeptConnections::Lease::~Lease() {
    // A null handle is not put back in the pool.
    if (multi_) {
        owner_->give_back(std::move(multi_));
    }
}

KeptConnections::Lease KeptConnections::borrow() {
    {
        const std::lock_guard lock(idle_lock_);
        if (!idle_.empty()) {
            CurlMulti multi = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(multi));
        }
    }
    ensure_curl_started();
    return Lease(*this, CurlMulti(curl_multi_init()));
}

void KeptConnections::give_back(CurlMulti multi) {
    const std::lock_guard lock(idle_lock_);
    idle_.push_back(std::move(multi));
}

}  // namespace vx
