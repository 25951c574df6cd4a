#pragma once

// Connections kept open between web_access calls. A call on its own opens its
// connection and closes it, as the program always has; a worker that fetches
// many pages of one site on several threads may hand its calls a
// KeptConnections, so that each request after the first on a connection costs
// one round trip, not three.
//
// Nothing is shared between threads while a transfer runs: each call borrows
// a curl multi handle no other call holds, whose own cache keeps the
// connection for whichever call borrows it next. With N calls at a time there
// are at most N such handles, one per lane in effect.

#include <mutex>
#include <vector>

#include "http/curl_handle.h"

namespace vx {

class KeptConnections {
  public:
    // One multi handle, held by one call at a time; given back on destruction.
    class Lease {
      public:
        Lease(KeptConnections& owner, CurlMulti multi) noexcept
            : owner_(&owner), multi_(std::move(multi)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Null when curl could not make one.
        CURLM* multi() const noexcept { return multi_.get(); }

      private:
        KeptConnections* owner_;
        CurlMulti multi_;
    };

    KeptConnections() = default;
    KeptConnections(const KeptConnections&) = delete;
    KeptConnections& operator=(const KeptConnections&) = delete;

    // An idle handle with its open connections, or a new one; safe from any thread.
    Lease borrow();

  private:
    void give_back(CurlMulti multi);

    std::mutex idle_lock_;
    std::vector<CurlMulti> idle_;
};

}  // namespace vx
