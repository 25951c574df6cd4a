#include "download/file_fetch.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

#include "download/part_file.h"
#include "download/resume_headers.h"
#include "http/curl_handle.h"
#include "http/curl_options.h"
#include "http/transfer_loop.h"
#include "http/url_parts.h"

namespace vx {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr long kMaxRedirects = 10;
// Free space is looked at again after this many bytes; in between, writes
// spend what the last look found above the floor.
constexpr std::uint64_t kFreeSpaceRecheckBytes = 4u << 20;

bool is_success(long status) {
    return status >= 200 && status < 300;
}

std::string in_megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Keeps the writes from taking the target's file system below the floor.
class FreeSpaceGuard {
  public:
    FreeSpaceGuard(const PartFile& part, std::uint64_t floor) : part_(&part), floor_(floor) {}

    bool room_for(std::size_t length) {
        if (length > headroom_ || since_look_ >= kFreeSpaceRecheckBytes) {
            look();
        }
        if (length > headroom_) {
            return false;
        }
        headroom_ -= length;
        since_look_ += length;
        return true;
    }

  private:
    void look() {
        since_look_ = 0;
        const auto free = part_->free_bytes();
        // Unknown: a full disk then shows as a failed write.
        headroom_ = !free ? std::numeric_limits<std::uint64_t>::max()
                          : (*free > floor_ ? *free - floor_ : 0);
    }

    const PartFile* part_;
    std::uint64_t floor_;
    std::uint64_t headroom_ = 0;
    std::uint64_t since_look_ = 0;
};

// What a response is used for, settled when its first body byte arrives (or
// when it ended without one).
enum class Plan {
    undecided,
    write,     // the body goes into the part file
    restart,   // the range answer does not fit: empty the part file and ask again without Range
    complete,  // the part file already holds the whole body
    refuse,    // failed; nothing more is written
};

// One request of a try and what came of it.
class Exchange {
  public:
    Exchange(CURL* easy, PartFile& part, const FileFetchOptions& options, std::uint64_t offset)
        : easy_(easy),
          part_(&part),
          options_(&options),
          space_(part, options.min_free_bytes),
          offset_(offset) {}

    void take_header(std::string_view line) { headers_.take(line); }

    // Returns what was taken; less ends the transfer.
    std::size_t take_body(const char* data, std::size_t length) {
        if (plan_ == Plan::undecided) {
            decide();
        }
        // An error page, or a range that does not fit, is never saved.
        if (plan_ != Plan::write) {
            return 0;
        }
        if (part_->size() + length > options_->max_body_bytes) {
            fail(FetchFailure::too_large,
                 "the body is larger than " + in_megabytes(options_->max_body_bytes));
            return 0;
        }
        if (!space_.room_for(length)) {
            fail(FetchFailure::disk_full, "disk full: writing on would leave less than " +
                                              in_megabytes(options_->min_free_bytes) + " free");
            return 0;
        }
        if (!part_->append(data, length)) {
            const int error = part_->error();
            fail(error == ENOSPC || error == EDQUOT ? FetchFailure::disk_full
                                                    : FetchFailure::write_failed,
                 std::string("write failed: ") + std::strerror(error));
            return 0;
        }
        bytes_ += length;
        report_progress();
        return length;
    }

    // Called once the transfer ended.
    void settle(const TransferOutcome& outcome) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (status_ == 429 || status_ == 503) {
            if (const auto value = headers_.find("Retry-After")) {
                retry_after_ = parse_retry_after(*value, std::time(nullptr));
            }
        }
        if (plan_ == Plan::refuse) {
            return;
        }
        if (outcome.stopped) {
            return fail(FetchFailure::stopped, "stopped");
        }
        if (outcome.idle_timeout || outcome.out_of_time) {
            return fail(FetchFailure::timed_out, "timed out: nothing received for " +
                                                     std::to_string(options_->idle_limit.count()) +
                                                     " ms");
        }
        if (outcome.too_slow) {
            return fail(FetchFailure::too_slow,
                        "too slow: under " + std::to_string(options_->low_speed_bytes_per_second) +
                            " bytes a second for " +
                            std::to_string(options_->low_speed_window.count()) + " ms");
        }
        if (plan_ == Plan::restart || plan_ == Plan::complete) {
            return;
        }
        if (outcome.code != CURLE_OK) {
            return fail_by_code(outcome.code);
        }
        if (plan_ == Plan::undecided) {
            decide();  // a response without a body
        }
        if (plan_ != Plan::write) {
            return;
        }
        curl_off_t announced = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if ((announced >= 0 && static_cast<std::uint64_t>(announced) != bytes_) ||
            (total_ && part_->size() != *total_)) {
            fail(FetchFailure::cut_off,
                 "cut-off body: " + std::to_string(part_->size()) + " of " +
                     std::to_string(total_.value_or(static_cast<std::uint64_t>(announced))) +
                     " bytes");
        }
    }

    Plan plan() const noexcept { return plan_; }
    FetchFailure failure() const noexcept { return failure_; }
    const std::string& reason() const noexcept { return reason_; }
    long status() const noexcept { return status_; }
    std::uint64_t bytes() const noexcept { return bytes_; }
    const std::optional<std::uint64_t>& total() const noexcept { return total_; }
    const std::optional<std::chrono::seconds>& retry_after() const noexcept { return retry_after_; }
    bool resumed() const noexcept { return resumed_; }

  private:
    void fail(FetchFailure failure, std::string reason) {
        plan_ = Plan::refuse;
        failure_ = failure;
        reason_ = std::move(reason);
    }

    void fail_by_code(CURLcode code) {
        const std::string what = curl_easy_strerror(code);
        switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_OPERATION_TIMEDOUT:  // only connecting has a time limit
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
                return fail(FetchFailure::no_connection, "no connection: " + what);
            case CURLE_PARTIAL_FILE:
                return fail(FetchFailure::cut_off, "cut-off body: " + what);
            default:
                break;
        }
        // A redirect that could not be followed (a loop, another scheme).
        if (status_ >= 300 && status_ < 400) {
            return fail(code == CURLE_TOO_MANY_REDIRECTS ? FetchFailure::http_status
                                                         : FetchFailure::bad_address,
                        "redirect not followed: " + what);
        }
        fail(FetchFailure::connection_reset,
             status_ == 0 ? "no response: " + what : "connection broken: " + what);
    }

    void decide() {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        curl_off_t announced = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        const std::optional<ResumeValidators>& kept = part_->validators();
        const auto range_header = headers_.find("Content-Range");
        // None, or one that does not parse, fits nothing.
        const ContentRange range = range_header
                                       ? parse_content_range(*range_header).value_or(ContentRange{})
                                       : ContentRange{};
        const auto same_total = [&](std::optional<std::uint64_t> total) {
            return !total || !kept || !kept->total || *total == *kept->total;
        };
        if (offset_ > 0 && status_ == 416) {
            // Nothing left to send: the part file is whole when the server's
            // total is its size.
            const bool whole =
                !range.first && range.total == part_->size() && same_total(range.total);
            plan_ = whole ? Plan::complete : Plan::restart;
            total_ = whole ? range.total : std::nullopt;
            return;
        }
        if (!is_success(status_)) {
            return fail(FetchFailure::http_status, "status " + std::to_string(status_));
        }
        if (offset_ > 0 && status_ == 206) {
            if (range.first != offset_ || !same_total(range.total)) {
                plan_ = Plan::restart;
                return;
            }
            if (range.total) {
                total_ = range.total;
            } else if (kept->total) {
                total_ = kept->total;
            } else if (announced >= 0) {
                total_ = offset_ + static_cast<std::uint64_t>(announced);
            }
            resumed_ = true;
        } else {
            // The whole body (a 200, or the first request): the part file starts over.
            if (announced >= 0) {
                total_ = static_cast<std::uint64_t>(announced);
            }
            std::optional<ResumeValidators> validators;
            if (auto value =
                    resume_validator(headers_.find("ETag"), headers_.find("Last-Modified"))) {
                validators = ResumeValidators{.if_range = std::move(*value), .total = total_};
            }
            if (!part_->start_over(validators)) {
                return fail(
                    FetchFailure::write_failed,
                    std::string("cannot empty the part file: ") + std::strerror(part_->error()));
            }
        }
        if (total_ && *total_ > options_->max_body_bytes) {
            return fail(FetchFailure::too_large, "the body's announced size " +
                                                     std::to_string(*total_) + " is larger than " +
                                                     in_megabytes(options_->max_body_bytes));
        }
        plan_ = Plan::write;
        report_progress();
    }

    void report_progress() const {
        if (options_->on_progress) {
            options_->on_progress(FetchProgress{.received = part_->size(), .total = total_});
        }
    }

    CURL* easy_;
    PartFile* part_;
    const FileFetchOptions* options_;
    FreeSpaceGuard space_;
    std::uint64_t offset_;  // where the asked-for range begins; 0 for the whole body
    ResponseHeaderLines headers_;
    Plan plan_ = Plan::undecided;
    FetchFailure failure_ = FetchFailure::none;
    std::string reason_;
    long status_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint64_t> total_;
    std::optional<std::chrono::seconds> retry_after_;
    bool resumed_ = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    static_cast<Exchange*>(user)->take_header(std::string_view(data, size * count));
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    return static_cast<Exchange*>(user)->take_body(data, size * count);
}

FileFetchResult failure(FileFetchResult result, FetchFailure why, std::string reason) {
    result.ok = false;
    result.failure = why;
    result.reason = std::move(reason);
    return result;
}

TransferLimits limits_of(const FileFetchOptions& options) {
    TransferLimits limits = idle_only(options.idle_limit);
    limits.low_speed_window = options.low_speed_window;
    limits.low_speed_bytes = options.low_speed_bytes_per_second *
                             static_cast<std::uint64_t>(options.low_speed_window.count()) / 1000;
    return limits;
}

// Sends one GET, from `offset` on when it is not 0, and settles the answer.
// Empty when curl could not be set up.
std::optional<Exchange> exchange(const std::string& address, PartFile& part,
                                 const FileFetchOptions& options, std::uint64_t offset) {
    const CurlEasy easy(curl_easy_init());
    const CurlMulti multi(curl_multi_init());
    CurlSlist headers;
    if (!easy || !multi || !append_header(headers, "Accept: */*") ||
        !append_header(headers, "Pragma: no-cache")) {
        return std::nullopt;
    }
    if (offset > 0) {
        const std::string range = "Range: bytes=" + std::to_string(offset) + "-";
        const std::string if_range = "If-Range: " + part.validators()->if_range;
        if (!append_header(headers, range.c_str()) || !append_header(headers, if_range.c_str())) {
            return std::nullopt;
        }
    }
    std::optional<Exchange> result(std::in_place, easy.get(), part, options, offset);
    CURL* const handle = easy.get();
    set_common_options(handle, options.idle_limit);
    set_no_proxy(handle);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &*result);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &*result);
    const TransferOutcome outcome =
        run_transfer(multi.get(), handle, options.control, limits_of(options));
    result->settle(outcome);
    return result;
}

bool usable_file_name(const std::filesystem::path& target) {
    const std::filesystem::path name = target.filename();
    return !name.empty() && name != "." && name != "..";
}

}  // namespace

bool FileFetchResult::transient() const {
    switch (failure) {
        case FetchFailure::no_connection:
        case FetchFailure::connection_reset:
        case FetchFailure::cut_off:
        case FetchFailure::timed_out:
        case FetchFailure::too_slow:
        case FetchFailure::target_busy:
            return true;
        case FetchFailure::http_status:
            return (status >= 500 && status < 600) || status == 408 || status == 429;
        default:
            return false;
    }
}

FileFetchResult fetch_to_file(std::string_view url, const std::filesystem::path& target,
                              const FileFetchOptions& options) {
    FileFetchResult result;
    if (url.empty()) {
        return failure(result, FetchFailure::bad_address, "empty address");
    }
    // Checked as web_access checks addresses: http or https, a host, a valid
    // port, no control bytes.
    if (!crack_url(url)) {
        return failure(result, FetchFailure::bad_address, "cannot parse the address");
    }
    if (!usable_file_name(target)) {
        return failure(result, FetchFailure::no_target, "no target file name");
    }
    if (options.control != nullptr && !options.control->wait_while_paused()) {
        return failure(result, FetchFailure::stopped, "stopped");
    }
    ensure_curl_started();
    PartFileOpening opening = PartFile::open(target);
    if (!opening.ok) {
        return failure(result,
                       opening.busy ? FetchFailure::target_busy : FetchFailure::write_failed,
                       opening.reason);
    }
    PartFile& part = *opening.file;
    std::string address;
    for (const char c : url) {
        address += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    }

    // At most two requests: a range answer that does not fit empties the part
    // file and asks once more for the whole body.
    std::optional<Exchange> last;
    for (int request = 0; request < 2; ++request) {
        const std::uint64_t offset = part.validators() ? part.size() : 0;
        last = exchange(address, part, options, offset);
        if (!last) {
            return failure(result, FetchFailure::write_failed, "could not set up the transfer");
        }
        result.bytes += last->bytes();
        if (last->plan() != Plan::restart) {
            break;
        }
        if (!part.start_over(std::nullopt)) {
            return failure(
                result, FetchFailure::write_failed,
                std::string("cannot empty the part file: ") + std::strerror(part.error()));
        }
    }
    result.status = last->status();
    result.total = last->total();
    result.retry_after = last->retry_after();
    result.resumed = last->resumed();
    result.received = part.size();

    std::error_code ignored;
    if (last->plan() == Plan::restart) {
        result = failure(result, FetchFailure::connection_reset,
                         "the server's range answer does not fit");
    } else if (last->plan() == Plan::refuse) {
        result = failure(result, last->failure(), last->reason());
    } else if (part.size() == 0 && std::filesystem::exists(target, ignored)) {
        result = failure(result, FetchFailure::empty_body, "empty body: the existing file is kept");
    } else if (!part.commit()) {
        return failure(
            result, FetchFailure::write_failed,
            std::string("cannot move the file into place: ") + std::strerror(part.error()));
    } else {
        result.ok = true;
        return result;
    }
    // Received bytes stay for the next try, unless nothing could resume them:
    // no bytes, no validator, or a body that is over the cap anyway.
    if (part.size() == 0 || !part.validators() || result.failure == FetchFailure::too_large) {
        part.discard();
        result.received = 0;
    }
    return result;
}

}  // namespace vx
