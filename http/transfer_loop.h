#pragma once

// The one loop that runs curl transfers on the calling thread, through a multi
// handle polled in short steps, so that Pause holds them still and Stop ends
// them promptly whatever the server does. A page, a file on one connection and
// a file in ranges on several are the same loop with one or several transfers:
// what differs is the set of transfers it drives.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "http/failure.h"
#include "http/transfer_control.h"

namespace vx {

// Paused time counts against none of these: the user, not the server, held it.
struct TransferLimits {
    // Nothing moved for this long ends the transfer.
    std::chrono::milliseconds idle{30000};
    // Running time this transfer may still take; none when unset.
    std::optional<std::chrono::milliseconds> time_budget;
    // Fewer than `low_speed_bytes` received in any `low_speed_window` of
    // running time ends the transfer; off while the window is zero.
    std::uint64_t low_speed_bytes = 0;
    std::chrono::milliseconds low_speed_window{0};
    // How long the transfer holds still before its next step (a spent speed
    // budget); none when unset.
    std::function<std::chrono::milliseconds()> hold;
};

inline TransferLimits idle_only(std::chrono::milliseconds idle) {
    TransferLimits limits;
    limits.idle = idle;
    return limits;
}

struct TransferOutcome {
    // None when curl finished the transfer well. Otherwise stopped, timed_out
    // (nothing moved for the idle limit), out_of_time (the time budget ran
    // out), too_slow, or what curl's own result (kept in it) means.
    std::optional<Failure> failure;
    std::chrono::milliseconds running_time{0};  // time spent unpaused
    bool handed_over = false;                   // left running for another driver (see below)

    bool ok() const noexcept { return !failure.has_value(); }
};

// The step between two looks at the control: well inside the 200 ms in which
// Stop must end a transfer.
inline constexpr std::chrono::milliseconds kControlPollStep{50};

// Set by the transfer's own callbacks when the running transfer changes hands:
// unless curl's current step finished it, the loop then ends with
// `handed_over` and leaves the easy handle in the multi handle, still running,
// for the new holder to drive.
struct TransferHandover {
    bool requested = false;
};

// The caller's side of the loop: which transfers run, and what becomes of them.
class TransferSet {
  public:
    virtual ~TransferSet() = default;
    // Before each step: adds to `multi` what should run now, and lets go on
    // the transfers that held themselves (see `resume_held`). False when a
    // transfer could not be set up.
    virtual bool refill(CURLM* multi) = 0;
    // A transfer curl finished, with curl's result.
    virtual void finished(CURL* easy, CURLcode result) = 0;
    // After each step, with the running time since the last one: the set's
    // own limits (silence, slowness, a handover).
    virtual void stepped(std::chrono::milliseconds running) = 0;
    virtual bool done() const = 0;
    // Whether any transfer is in `multi`.
    virtual bool running() const = 0;
    // How long every transfer holds still before the next step (a spent speed
    // budget); zero: none.
    virtual std::chrono::milliseconds hold() { return std::chrono::milliseconds{0}; }
    // Called while Pause holds every transfer still.
    virtual void paused() {}
};

// A transfer holds itself when its write callback answers
// CURL_WRITEFUNC_PAUSE (a spent budget): curl keeps what came and reads no
// more. The loop holds the whole set until the budget allows again, and the
// set lets each transfer go on at its next step with this; a transfer that
// was not held is left as it is. curl's error when the bytes it kept could
// not be handed on.
CURLcode resume_held(CURL* easy);

// Runs the set's transfers until the set is done (none) or Stop comes
// (stopped). A transfer that could not be set up, or a multi handle that
// failed, ends it as curl's CURLE_FAILED_INIT. While paused or held nothing
// is read and nothing is asked, and that time is no running time: the user or
// the budget, not the server, held it.
std::optional<Failure> run_transfers(CURLM* multi, TransferSet& set,
                                     const TransferControl* control);

// One prepared transfer, run to its end through that loop.
TransferOutcome run_transfer(CURLM* multi, CURL* easy, const TransferControl* control,
                             const TransferLimits& limits,
                             const TransferHandover* handover = nullptr);

}  // namespace vx
