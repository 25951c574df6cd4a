#pragma once

// Runs one prepared curl transfer to its end on the calling thread, through a
// multi handle polled in short steps, so that Pause holds it still and Stop
// ends it promptly whatever the server does.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <optional>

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
};

inline TransferLimits idle_only(std::chrono::milliseconds idle) {
    TransferLimits limits;
    limits.idle = idle;
    return limits;
}

struct TransferOutcome {
    CURLcode code = CURLE_OK;                   // curl's own result when it finished the transfer
    bool stopped = false;                       // ended because the control was stopped
    bool idle_timeout = false;                  // nothing moved for the idle limit
    bool out_of_time = false;                   // the time budget ran out
    bool too_slow = false;                      // below the low-speed limit for a whole window
    std::chrono::milliseconds running_time{0};  // time spent unpaused
    bool handed_over = false;                   // left running for another driver (see below)

    bool ok() const noexcept {
        return code == CURLE_OK && !stopped && !idle_timeout && !out_of_time && !too_slow;
    }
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

TransferOutcome run_transfer(CURLM* multi, CURL* easy, const TransferControl* control,
                             const TransferLimits& limits,
                             const TransferHandover* handover = nullptr);

}  // namespace vx
