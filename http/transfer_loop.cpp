/*
 * Drives curl transfers through a multi handle on the caller's thread. run_transfers loops: it
 * checks Stop, then Pause and any hold, lets the TransferSet refill the multi handle, runs curl
 * once, passes finished handles and the running time since its last look to the set, and polls for
 * up to one control step. SingleTransfer wraps one easy handle as such a set, with LimitWatch
 * judging the idle, budget and low-speed limits from curl's byte counters. run_transfer runs it,
 * then removes the handle unless it was handed over.
 */
#include "http/transfer_loop.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Everything that moved on the wire so far; a change counts as activity.
curl_off_t bytes_moved(CURL* easy) {
    curl_off_t down = 0;
    curl_off_t up = 0;
    long header_bytes = 0;
    // Header bytes count too, so headers arriving before any body still reset the idle clock.
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
    return down + up + header_bytes;
}

long response_status(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

curl_off_t bytes_received(CURL* easy) {
    curl_off_t down = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    return down;
}

// The limits, counted over running time only.
class LimitWatch {
  public:
    explicit LimitWatch(const TransferLimits& limits) : limits_(&limits) {}

    // Counts `step` more of running time; sets the outcome's failure when a
    // limit is passed and returns true then.
    bool passed(milliseconds step, CURL* easy, TransferOutcome& outcome) {
        // Every step adds to all three counters; only a change in the byte total resets the idle
        // counter.
        outcome.running_time += step;
        idle_ += step;
        window_ += step;
        if (const curl_off_t total = bytes_moved(easy); total != moved_) {
            moved_ = total;
            idle_ = milliseconds{0};
        }
        // The test is strictly greater than the limit: with idle 30000 ms and 50 ms steps, the
        // step that brings the silence to 30050 ms fails.
        if (idle_ > limits_->idle) {
            outcome.failure = failure_of(FailureKind::timed_out);
            return true;
        }
        if (limits_->time_budget && outcome.running_time > *limits_->time_budget) {
            outcome.failure = failure_of(FailureKind::out_of_time);
            return true;
        }
        // The window closes at the first step that reaches it. Example: a window of 10000 ms and
        // 1000 bytes; 600 bytes received since the window began fails as too_slow, while 1500
        // starts a new window counted from the current total.
        if (limits_->low_speed_window > milliseconds{0} && window_ >= limits_->low_speed_window) {
            const curl_off_t received = bytes_received(easy);
            if (static_cast<std::uint64_t>(received - received_at_window_start_) <
                limits_->low_speed_bytes) {
                outcome.failure = failure_of(FailureKind::too_slow);
                return true;
            }
            received_at_window_start_ = received;
            window_ = milliseconds{0};
        }
        return false;
    }

  private:
    const TransferLimits* limits_;
    milliseconds idle_{0};
    milliseconds window_{0};
    // -1 never matches curl's count, so the first step always counts as activity.
    curl_off_t moved_ = -1;
    curl_off_t received_at_window_start_ = 0;
};

// One transfer and its limits, as a set of one.
class SingleTransfer final : public TransferSet {
  public:
    SingleTransfer(CURL* easy, const TransferLimits& limits, const TransferHandover* handover,
                   TransferOutcome& outcome)
        : easy_(easy), limits_(&limits), handover_(handover), outcome_(&outcome), watch_(limits) {}

    bool refill(CURLM* multi) override {
        // The first call adds the handle. A failed add returns false, which run_transfers turns
        // into CURLE_FAILED_INIT.
        if (!added_) {
            added_ = curl_multi_add_handle(multi, easy_) == CURLM_OK;
            multi_ = multi;
        } else if (!done_) {
            // Each later call releases a transfer held by its write callback; an error here ends
            // the transfer with curl's code and the current status.
            if (const CURLcode resumed = resume_held(easy_); resumed != CURLE_OK) {
                outcome_->failure = curl_failure(resumed, response_status(easy_));
                done_ = true;
            }
        }
        return added_;
    }

    void finished(CURL* easy, CURLcode result) override {
        // Messages about other handles are ignored.
        if (easy == easy_) {
            if (result != CURLE_OK) {
                outcome_->failure = curl_failure(result, response_status(easy_));
            }
            done_ = true;
        }
    }

    void stepped(std::chrono::milliseconds running) override {
        if (done_) {
            return;
        }
        // A handover is honoured before the limits are counted, so this step's running time is not
        // added to the outcome.
        if (handover_ != nullptr && handover_->requested) {
            outcome_->handed_over = true;
            done_ = true;
            return;
        }
        done_ = watch_.passed(running, easy_, *outcome_);
    }

    bool done() const override { return done_; }
    bool running() const override { return added_ && !done_; }
    milliseconds hold() override { return limits_->hold ? limits_->hold() : milliseconds{0}; }

    // Takes the handle out of the multi handle, unless it changed hands.
    void detach() {
        // A handed-over handle stays in the multi handle, still running, for its new driver. A
        // handle that was never added has nothing to remove.
        if (added_ && !outcome_->handed_over) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }

  private:
    CURL* easy_;
    const TransferLimits* limits_;
    const TransferHandover* handover_;
    TransferOutcome* outcome_;
    LimitWatch watch_;
    CURLM* multi_ = nullptr;
    bool added_ = false;
    bool done_ = false;
};

// Waits `span`, at most one poll step; Stop and Pause are looked at again after it.
void wait_a_step(milliseconds span, const TransferControl* control) {
    // The wait is capped at one poll step so that Stop and Pause are seen within 50 ms. Through
    // the control, paused time does not count toward the step and Stop cuts it short.
    const milliseconds step = std::min(span, kControlPollStep);
    if (control != nullptr) {
        control->wait_running_for(step);
    } else {
        std::this_thread::sleep_for(step);
    }
}

}  // namespace

CURLcode resume_held(CURL* easy) {
    return curl_easy_pause(easy, CURLPAUSE_CONT);
}

std::optional<Failure> run_transfers(CURLM* multi, TransferSet& set,
                                     const TransferControl* control) {
    // Running time is counted from last_look. It is moved past each pause, hold or idle wait, so
    // that waiting time never reaches stepped.
    auto last_look = Clock::now();
    for (;;) {
        // Looked at before curl runs, so that a Pause that came in while
        // waiting holds the transfers before they take in what woke them (a
        // redirect curl would follow at once, say).
        if (control != nullptr && control->stopped()) {
            return failure_of(FailureKind::stopped);
        }
        if (set.done()) {
            return std::nullopt;
        }
        if (control != nullptr && control->paused()) {
            set.paused();
            // While paused, wait_running_for blocks until a resume or a Stop, then waits one more
            // step of running time before the loop looks again.
            control->wait_running_for(kControlPollStep);
            last_look = Clock::now();
            continue;
        }
        if (const milliseconds held = set.hold(); held > milliseconds{0}) {
            wait_a_step(held, control);
            last_look = Clock::now();
            continue;
        }
        if (!set.refill(multi)) {
            // Status 0: no response has been read.
            return curl_failure(CURLE_FAILED_INIT, 0);
        }
        if (!set.running()) {
            if (set.done()) {
                return std::nullopt;
            }
            wait_a_step(kControlPollStep, control);  // a pause between tries, say
            last_look = Clock::now();
            continue;
        }
        int still_running = 0;
        if (curl_multi_perform(multi, &still_running) != CURLM_OK) {
            return curl_failure(CURLE_FAILED_INIT, 0);
        }
        int queued = 0;
        // Drains every queued message; only CURLMSG_DONE reports a finished transfer.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                set.finished(message->easy_handle, message->data.result);
            }
        }
        const auto now = Clock::now();
        set.stepped(std::chrono::duration_cast<milliseconds>(now - last_look));
        last_look = now;
        if (!set.done() && set.running()) {
            // Sleeps until curl sees socket activity or one poll step passes. That poll time is
            // counted as running time at the next step.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(kControlPollStep.count()), nullptr);
        }
    }
}

TransferOutcome run_transfer(CURLM* multi, CURL* easy, const TransferControl* control,
                             const TransferLimits& limits, const TransferHandover* handover) {
    TransferOutcome outcome;
    SingleTransfer transfer(easy, limits, handover, outcome);
    if (auto ended = run_transfers(multi, transfer, control)) {
        // A Stop or a setup failure from the loop replaces any failure the transfer recorded. When
        // the loop ends normally, the transfer's own failure, or none, stands.
        outcome.failure = std::move(ended);
    }
    transfer.detach();
    return outcome;
}

}  // namespace vx
