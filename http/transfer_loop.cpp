#include "http/transfer_loop.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Everything that moved on the wire so far; a change counts as activity.
curl_off_t bytes_moved(CURL* easy) {
    curl_off_t down = 0;
    curl_off_t up = 0;
    long header_bytes = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
    return down + up + header_bytes;
}

curl_off_t bytes_received(CURL* easy) {
    curl_off_t down = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    return down;
}

// Waits for the transfer's sockets, at most one poll step.
void continue_polling(CURLM* multi) {
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kControlPollStep.count()), nullptr);
}

// Removes the easy handle from the multi handle on every way out.
class Attached {
  public:
    Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }
    ~Attached() {
        if (added_) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }
    // Leaves the handle in the multi handle, running.
    void keep() noexcept { added_ = false; }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    bool added() const noexcept { return added_; }

  private:
    CURLM* multi_;
    CURL* easy_;
    bool added_ = false;
};

// Lets curl move what it can; the transfer's own result once it is done.
// A multi handle that fails counts as a transfer that could not start.
std::optional<CURLcode> perform(CURLM* multi, CURL* easy) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    std::optional<CURLcode> result;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
        }
    }
    return result;
}

// Holds the transfer still while the control is paused.
class PauseFollower {
  public:
    PauseFollower(const TransferControl* control, CURL* easy) : control_(control), easy_(easy) {}

    // False once Stop came.
    bool follow() {
        if (control_ == nullptr) {
            return true;
        }
        if (control_->stopped()) {
            return false;
        }
        const bool paused = control_->paused();
        if (paused != held_) {
            curl_easy_pause(easy_, paused ? CURLPAUSE_ALL : CURLPAUSE_CONT);
            held_ = paused;
        }
        return true;
    }

    bool held() const noexcept { return held_; }

  private:
    const TransferControl* control_;
    CURL* easy_;
    bool held_ = false;
};

// The limits, counted over running time only.
class LimitWatch {
  public:
    explicit LimitWatch(const TransferLimits& limits) : limits_(&limits) {}

    // Counts `step` more of running time; sets the outcome's flag of a limit
    // passed and returns true then.
    bool passed(milliseconds step, CURL* easy, TransferOutcome& outcome) {
        outcome.running_time += step;
        idle_ += step;
        window_ += step;
        if (const curl_off_t total = bytes_moved(easy); total != moved_) {
            moved_ = total;
            idle_ = milliseconds{0};
        }
        if (idle_ > limits_->idle) {
            outcome.idle_timeout = true;
            return true;
        }
        if (limits_->time_budget && outcome.running_time > *limits_->time_budget) {
            outcome.out_of_time = true;
            return true;
        }
        if (limits_->low_speed_window > milliseconds{0} && window_ >= limits_->low_speed_window) {
            const curl_off_t received = bytes_received(easy);
            if (static_cast<std::uint64_t>(received - received_at_window_start_) <
                limits_->low_speed_bytes) {
                outcome.too_slow = true;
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
    curl_off_t moved_ = -1;
    curl_off_t received_at_window_start_ = 0;
};

}  // namespace

TransferOutcome run_transfer(CURLM* multi, CURL* easy, const TransferControl* control,
                             const TransferLimits& limits, const TransferHandover* handover) {
    TransferOutcome outcome;
    // A transfer that begins while paused (a redirect's next hop, say) sends
    // nothing until resumed.
    if (control != nullptr && !control->wait_while_paused()) {
        outcome.stopped = true;
        return outcome;
    }
    Attached attached(multi, easy);
    if (!attached.added()) {
        outcome.code = CURLE_FAILED_INIT;
        return outcome;
    }
    PauseFollower pause(control, easy);
    LimitWatch watch(limits);
    auto last_look = Clock::now();
    for (;;) {
        // Looked at before curl runs, so that a Pause that came in while
        // waiting holds the transfer before it takes in what woke it (a
        // redirect it would follow at once, say).
        if (!pause.follow()) {
            outcome.stopped = true;
            break;
        }
        if (const std::optional<CURLcode> done = perform(multi, easy)) {
            outcome.code = *done;
            break;
        }
        if (handover != nullptr && handover->requested) {
            attached.keep();
            outcome.handed_over = true;
            break;
        }
        const auto now = Clock::now();
        const auto step = std::chrono::duration_cast<milliseconds>(now - last_look);
        last_look = now;
        // Paused time counts against no limit.
        if (!pause.held() && watch.passed(step, easy, outcome)) {
            break;
        }
        continue_polling(multi);
    }
    return outcome;
}

}  // namespace vx
