#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "app/core/download_status.h"
#include "app/core/track_file_name.h"
#include "app/core/transfer_lanes.h"
#include "app/core/workers.h"
#include "http/fetch_retry.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// A row's progress is written at most this often.
constexpr std::chrono::milliseconds kProgressInterval{250};

bool due(const Text& status) {
    return status == kStatusReady || status == kStatusFailed;
}

// A row whose page named no identifier has the media server's base followed
// directly by ".mp3": there is nothing to fetch.
bool has_no_identifier(const Text& address) {
    return address.view().ends_with("/.mp3");
}

// The file names being fetched right now. Two rows of the same name never
// fetch side by side: they would share one part file.
class NamesInFlight {
  public:
    class Claim {
      public:
        Claim(NamesInFlight& names, std::string name, const TransferControl& control)
            : names_(names), name_(std::move(name)) {
            names_.take(name_, control);
        }
        ~Claim() { names_.give_back(name_); }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

      private:
        NamesInFlight& names_;
        std::string name_;
    };

  private:
    void take(const std::string& name, const TransferControl& control) {
        std::unique_lock lock(mutex_);
        while (names_.contains(name)) {
            given_back_.wait_for(lock, std::chrono::milliseconds(50));
            if (control.stopped()) {
                throw WorkerStopped{};
            }
        }
        names_.insert(name);
    }
    void give_back(const std::string& name) {
        {
            std::lock_guard lock(mutex_);
            names_.erase(name);
        }
        given_back_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable given_back_;
    std::set<std::string> names_;
};

// Shows a row's progress in its status cell, a few times a second. It is fed
// from inside the transfer, so it writes past the pacing (which could end the
// worker there); the transfer itself holds still while paused.
class ProgressCell {
  public:
    ProgressCell(TrackWindow& window, int row) : window_(window), row_(row) {}

    void show(const FetchProgress& progress) {
        latest_ = progress;
        unshown_ = true;
        if (!shown_ || Clock::now() - last_shown_ >= kProgressInterval) {
            flush();
        }
    }
    // Shows the latest progress if the cell lags behind (a try has ended).
    void flush() {
        if (!unshown_) {
            return;
        }
        window_.set_cell(row_, kStatusColumn,
                         download_progress_text(latest_.received, latest_.total));
        shown_ = true;
        unshown_ = false;
        last_shown_ = Clock::now();
    }
    bool shown() const { return shown_; }

  private:
    TrackWindow& window_;
    const int row_;
    FetchProgress latest_;
    bool shown_ = false;
    bool unshown_ = false;
    Clock::time_point last_shown_;
};

Text failure_tip(const FileFetchResult& result, const RetryPolicy& policy) {
    Text tip = download_failure_reason(result);
    if (result.transient() && !policy.waits.empty()) {
        tip += retried_note(policy.waits.size());
    }
    return tip;
}

}  // namespace

void download_worker(const WorkerContext& context) {
    TrackWindow& window = context.window;
    TrackWindow& unpaced = context.env.window;
    NamesInFlight names_in_flight;

    const int rows = window.row_count();
    run_in_lanes(context.env.transfers.parallel_downloads, rows, context.control, [&](int row) {
        if (!due(window.cell(row, kStatusColumn))) {
            return;
        }
        const auto file_name = track_file_name(window.cell(row, kNameColumn));
        const Text address = window.cell(row, kMp3AddressColumn);

        // Rows that cannot succeed fail at once, without a request; the next
        // Download all takes them again.
        if (!file_name || address.empty() || has_no_identifier(address)) {
            window.set_cell(row, kStatusColumn, kStatusFailed);
            window.set_cell_tip(row, kStatusColumn,
                                file_name ? no_address_reason() : unusable_name_reason());
            return;
        }

        const NamesInFlight::Claim claim(names_in_flight, *file_name, context.control);
        ProgressCell progress(unpaced, row);
        FileFetchOptions options;
        options.control = &context.control;
        options.on_progress = [&progress](const FetchProgress& now) { progress.show(now); };
        // The fetch renames its part file over the target only when the whole
        // body arrived with a success status, so a failure keeps whatever file
        // was there, and the bytes received stay for the next try.
        RetryPolicy policy = context.env.retry_policy;
        policy.wait = [&progress, wait = std::move(policy.wait)](std::chrono::milliseconds span,
                                                                 const TransferControl* control) {
            progress.flush();  // how far the last try got, while the next one waits
            if (wait) {
                return wait(span, control);
            }
            return control == nullptr || control->wait_running_for(span);
        };
        const FileFetchResult result = fetch_with_retries(
            address.view(), context.env.program_dir / *file_name, options, policy);

        const Text status = result.ok ? kStatusDone : kStatusFailed;
        try {
            if (result.failure == FetchFailure::stopped) {
                throw WorkerStopped{};
            }
            window.set_cell(row, kStatusColumn, status);
            if (!result.ok) {
                window.set_cell_tip(row, kStatusColumn,
                                    failure_tip(result, context.env.retry_policy));
            }
        } catch (const WorkerStopped&) {
            // A stopped row is ready again, so the next Download all resumes it;
            // one whose file is complete says so.
            if (progress.shown() || result.ok) {
                unpaced.set_cell(row, kStatusColumn, result.ok ? kStatusDone : kStatusReady);
            }
            throw;
        }
    });
}

}  // namespace vx
