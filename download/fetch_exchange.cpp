#include "download/fetch_exchange.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "download/body_check.h"
#include "download/download_user_agent.h"
#include "download/range_request.h"
#include "download/resume_decision.h"
#include "download/resume_headers.h"
#include "http/curl_handle.h"
#include "http/curl_options.h"
#include "http/header_block_collector.h"
#include "http/transfer_loop.h"
#include "text/ascii_case.h"

namespace vx {
namespace {

constexpr long kMaxRedirects = 10;
// Free space is looked at again after this many bytes; in between, writes
// spend what the last look found above the floor.
constexpr std::uint64_t kFreeSpaceRecheckBytes = 4u << 20;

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

// Content-Length as curl read it; none when not announced.
std::optional<std::uint64_t> announced_length(CURL* easy) {
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return announced >= 0 ? std::optional(static_cast<std::uint64_t>(announced)) : std::nullopt;
}

// One request of a try and what came of it.
class Exchange {
  public:
    // With a `handover`, a first response that allows a split on
    // `split_connections` asks for the running transfer to change hands.
    Exchange(CURL* easy, const ExchangeRequest& request, PartFile& part, ControlFile& control_file,
             const FileFetchOptions& options, TransferHandover* handover = nullptr,
             std::uint64_t first_piece_end = 0)
        : easy_(easy),
          request_(&request),
          part_(&part),
          control_file_(&control_file),
          options_(&options),
          space_(part, options.min_free_bytes),
          offset_(request.resume ? request.resume->length : 0),
          conditional_(!request.resume && request.condition.has_value()),
          split_connections_(request.split_connections),
          handover_(handover),
          first_piece_end_(first_piece_end) {}

    void take_header(std::string_view line) { headers_.add_line(line); }

    // Returns what was taken; less ends the transfer.
    std::size_t take_body(const char* data, std::size_t length) {
        if (budget_spent(options_->rate_limit)) {
            return CURL_WRITEFUNC_PAUSE;  // curl keeps the bytes until the loop lets it go on
        }
        if (plan_ == ExchangePlan::undecided) {
            // The body's first bytes are held back until the check has seen
            // enough of them: nothing is written before the answer is known
            // to be the track.
            held_.append(data, length);
            if (held_.size() < kBodyLookBytes) {
                return length;
            }
            decide();
            return write_held() ? length : 0;
        }
        // An error page, or a range that does not fit, is never saved.
        if (plan_ != ExchangePlan::write || !write(data, length)) {
            return 0;
        }
        return length;
    }

    // The validator a split goes by, once the transfer was asked to change hands.
    const std::optional<std::string>& split_by() const noexcept { return split_by_; }

    // Called once the transfer ended.
    void settle(const TransferOutcome& outcome) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        note_retry_after();
        // A body shorter than the look, or one that broke off within it: what
        // came is judged and, when it is the track, kept like any other bytes.
        if (plan_ == ExchangePlan::undecided && !held_.empty()) {
            decide();
            write_held();
        }
        if (plan_ == ExchangePlan::refuse) {
            return;
        }
        // Stop or a limit ended it; curl's own result is judged below.
        if (outcome.failure && outcome.failure->curl_code == 0) {
            return fail(*outcome.failure);
        }
        if (plan_ == ExchangePlan::restart || plan_ == ExchangePlan::complete) {
            return;
        }
        note_origin();
        if (outcome.failure) {
            return fail(*outcome.failure);
        }
        if (plan_ == ExchangePlan::undecided) {
            decide();  // a response without a body
        }
        if (plan_ == ExchangePlan::write) {
            check_whole_body();
        }
    }

    ExchangeResult result() const {
        return ExchangeResult{
            .plan = plan_,
            .failure = failure_,
            .status = status_,
            .bytes = bytes_,
            .total = total_,
            .retry_after = retry_after_,
            .resumed = resumed_,
            .effective_url = effective_url_,
            .validator = validator_,
            .content_type = std::string(headers_.find("Content-Type").value_or("")),
            .plain_again = plain_again_,
            .another_copy = another_copy_,
            .handed_over = std::nullopt};
    }

  private:
    void fail(Failure failure) {
        plan_ = ExchangePlan::refuse;
        failure_ = std::move(failure);
    }

    bool write(const char* data, std::size_t length) {
        if (!write_chunk(data, length)) {
            return false;
        }
        if (!control_file_->note(part_->fd(), {{0, part_->size()}}, length)) {
            fail(failed_file_step(errno));
            return false;
        }
        bytes_ += length;
        report_progress();
        if (options_->rate_limit != nullptr) {
            options_->rate_limit->spend(length);
        }
        return true;
    }

    // The bytes held back for the check, once it has been decided on.
    bool write_held() {
        const std::string held = std::exchange(held_, {});
        return plan_ == ExchangePlan::write && write(held.data(), held.size());
    }

    // The size cap, the free-space floor, then the write itself.
    bool write_chunk(const char* data, std::size_t length) {
        if (part_->size() + length > options_->max_body_bytes) {
            fail(failure_of(FailureKind::too_large));
            return false;
        }
        if (!space_.room_for(length)) {
            fail(failure_of(FailureKind::disk_full));
            return false;
        }
        if (!part_->append(data, length)) {
            fail(failed_file_step(part_->error()));
            return false;
        }
        return true;
    }

    // Where the body came from and what names its version, for the record a
    // finished file keeps.
    void note_origin() {
        const char* effective = nullptr;
        if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective != nullptr) {
            effective_url_ = effective;
        }
        validator_ = track_validator(headers_.find("ETag"), headers_.find("Last-Modified"));
    }

    // A body about to be written whose answer allows a split: the request is
    // handed over once curl's current step is done.
    void offer_split() {
        if (handover_ == nullptr) {
            return;
        }
        const auto accept_ranges = headers_.find("Accept-Ranges");
        const std::optional<HeldPrefix>& kept = request_->resume;
        const SplitFacts facts{
            .status = status_,
            .asked_from = offset_,
            .accepts_ranges = accept_ranges && equal_ascii_nocase(*accept_ranges, "bytes"),
            .total = total_,
            .validator =
                kept ? std::optional(kept->if_range)
                     : resume_validator(headers_.find("ETag"), headers_.find("Last-Modified")),
            .first_piece = first_piece_end_ > 0 && status_ == 206,
        };
        split_by_ = split_validator(facts, split_connections_);
        handover_->requested = split_by_.has_value();
    }

    void note_retry_after() {
        if (status_ == 429 || status_ == 503) {
            if (const auto value = headers_.find("Retry-After")) {
                retry_after_ = parse_retry_after(*value, std::time(nullptr));
            }
        }
    }

    ResponseFacts response_facts() const {
        const auto range = headers_.find("Content-Range");
        return ResponseFacts{
            .status = status_,
            .content_range = range ? parse_content_range(*range) : std::nullopt,
            .content_length = announced_length(easy_),
        };
    }

    HeldBytes held_bytes() const {
        const std::optional<HeldPrefix>& kept = request_->resume;
        return HeldBytes{.asked_from = offset_,
                         .held = part_->size(),
                         .known_total = kept ? kept->total : std::nullopt};
    }

    // Whether the body is the track asked for, from its head and first bytes.
    std::optional<Failure> failure_of_body() const {
        std::optional<AskedRange> asked;
        if (const std::optional<HeldPrefix>& kept = request_->resume) {
            asked = AskedRange{.first = offset_, .last = std::nullopt, .total = kept->total};
        } else if (first_piece_end_ > 0) {
            asked = AskedRange{.first = 0, .last = first_piece_end_ - 1, .total = std::nullopt};
        }
        const ResponseHead head{.status = status_,
                                .content_range = headers_.find("Content-Range"),
                                .content_type = headers_.find("Content-Type")};
        const BodyCheck check = check_body(asked, head, held_);
        switch (check.verdict) {
            case BodyVerdict::incomplete:
                return failure_of(FailureKind::incomplete_answer);
            case BodyVerdict::web_page:
                return failure_of(FailureKind::web_page);
            case BodyVerdict::not_audio:
                return failure_of(
                    FailureKind::not_audio,
                    {.refused = RefusedBody{std::string(head.content_type.value_or("")),
                                            held_.substr(0, kShownBodyBytes)}});
            case BodyVerdict::track:
            case BodyVerdict::range_mismatch:  // the resume decision answers it
                return std::nullopt;
        }
        return std::nullopt;
    }

    void decide() {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (conditional_ && status_ == 304) {
            plan_ = ExchangePlan::unchanged;
            return;
        }
        if (first_piece_end_ > 0 && status_ == 206) {
            return decide_first_piece();
        }
        const ResumeDecision decision = decide_resume(response_facts(), held_bytes());
        const bool has_body = decision.action == ResumeAction::append ||
                              decision.action == ResumeAction::start_over ||
                              decision.action == ResumeAction::refuse_partial;
        if (has_body) {
            if (auto failure = failure_of_body()) {
                return fail(std::move(*failure));
            }
        }
        // The rest of another copy would make a mix of two files: the held
        // bytes go, and the whole body is asked for again.
        if (decision.action == ResumeAction::append && request_->resume &&
            !same_copy(request_->resume->if_range, headers_.find("ETag"),
                       headers_.find("Last-Modified"))) {
            plain_again_ = true;
            another_copy_ = true;
            plan_ = ExchangePlan::restart;
            return;
        }
        switch (decision.action) {
            case ResumeAction::complete:
                plan_ = ExchangePlan::complete;
                total_ = decision.total;
                return;
            case ResumeAction::ask_again:
                plan_ = ExchangePlan::restart;
                return;
            case ResumeAction::refuse_status:
                return fail(failure_of(FailureKind::http_status, {.http_status = status_}));
            case ResumeAction::refuse_partial:
                return fail(failure_of(FailureKind::incomplete_answer));
            case ResumeAction::append:
                total_ = decision.total;
                resumed_ = true;
                break;
            case ResumeAction::start_over:
                total_ = decision.total;
                if (!start_whole_body()) {
                    return;
                }
                break;
        }
        if (total_ && *total_ > options_->max_body_bytes) {
            return fail(failure_of(FailureKind::too_large));
        }
        plan_ = ExchangePlan::write;
        offer_split();
        report_progress();
    }

    // A 206 to the first request's Range: the file's first piece, whose rest
    // is asked in ranges; a first piece that cannot be split is dropped, and
    // the whole body asked for on one connection.
    void decide_first_piece() {
        const auto range = headers_.find("Content-Range")
                               ? parse_content_range(*headers_.find("Content-Range"))
                               : std::nullopt;
        if (!range || range->first != 0u || !range->last || *range->last >= first_piece_end_ ||
            !range->total || *range->last >= *range->total) {
            return fail(failure_of(FailureKind::incomplete_answer));
        }
        if (auto failure = failure_of_body()) {
            return fail(std::move(*failure));
        }
        total_ = range->total;
        if (*total_ > options_->max_body_bytes) {
            return fail(failure_of(FailureKind::too_large));
        }
        if (!start_whole_body()) {
            return;
        }
        const bool whole = *range->last + 1 == *total_;
        if (!whole) {
            offer_split();
            if (!split_by_) {
                plain_again_ = true;
                plan_ = ExchangePlan::restart;
                return;
            }
        }
        plan_ = ExchangePlan::write;
        report_progress();
    }

    // The part file starts over, and the control file with it: a body with a
    // validator may be resumed later, one without may not.
    bool start_whole_body() {
        if (!part_->keep_first(0)) {
            fail(failed_file_step(part_->error()));
            return false;
        }
        auto validator = resume_validator(headers_.find("ETag"), headers_.find("Last-Modified"));
        if (!validator) {
            control_file_->remove();
            return true;
        }
        note_origin();
        ControlRecord record{
            .asked_url = request_->asked_url,
            .reached_url = effective_url_.empty() ? request_->address : effective_url_,
            .validator = std::move(*validator),
            .total = total_,
            .held = {}};
        if (!control_file_->begin(std::move(record))) {
            fail(failed_file_step(errno));
            return false;
        }
        return true;
    }

    // The body ended: it must be as long as announced, and reach the total.
    void check_whole_body() {
        const std::optional<std::uint64_t> announced = announced_length(easy_);
        if ((announced && *announced != bytes_) || (total_ && part_->size() != *total_)) {
            fail(failure_of(FailureKind::cut_off));
        }
    }

    void report_progress() const {
        if (options_->on_progress) {
            options_->on_progress(FetchProgress{.received = part_->size(), .total = total_});
        }
    }

    CURL* easy_;
    const ExchangeRequest* request_;
    PartFile* part_;
    ControlFile* control_file_;
    const FileFetchOptions* options_;
    FreeSpaceGuard space_;
    std::uint64_t offset_;  // where the asked-for range begins; 0 for the whole body
    bool conditional_;      // the request asked whether the file in place changed
    std::size_t split_connections_;
    TransferHandover* handover_;
    // One past the last byte of the first piece asked for (Range from byte
    // 0, under a speed limit); 0 when the request has no such Range.
    std::uint64_t first_piece_end_;
    std::optional<std::string> split_by_;
    // curl follows the redirects: the headers read are the latest response's.
    HeaderBlockCollector headers_{LaterResponses::replace};
    std::string held_;  // the body's first bytes, until the check is decided
    ExchangePlan plan_ = ExchangePlan::undecided;
    std::optional<Failure> failure_;
    long status_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint64_t> total_;
    std::optional<std::chrono::seconds> retry_after_;
    bool resumed_ = false;
    bool plain_again_ = false;
    bool another_copy_ = false;
    std::string effective_url_;
    std::optional<TrackValidator> validator_;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    static_cast<Exchange*>(user)->take_header(std::string_view(data, size * count));
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    return static_cast<Exchange*>(user)->take_body(data, size * count);
}

TransferLimits limits_of(const FileFetchOptions& options) {
    TransferLimits limits = idle_only(options.idle_limit);
    limits.low_speed_window = options.low_speed_window;
    limits.low_speed_bytes = options.low_speed_bytes_per_second *
                             static_cast<std::uint64_t>(options.low_speed_window.count()) / 1000;
    if (const RateLimit* budget = options.rate_limit) {
        limits.hold = [budget] { return budget_hold(budget); };
    }
    return limits;
}

// The request's own header lines: the plain fetch's, and Range with If-Range
// when it continues from `offset`, or else the condition, if any.
std::optional<CurlSlist> request_header_list(const ExchangeRequest& request,
                                             std::uint64_t first_piece_end) {
    CurlSlist headers;
    if (!append_header(headers, "Accept: */*") || !append_header(headers, "Pragma: no-cache")) {
        return std::nullopt;
    }
    if (request.resume) {
        const std::string range = "Range: bytes=" + std::to_string(request.resume->length) + "-";
        const std::string if_range = "If-Range: " + request.resume->if_range;
        if (!append_header(headers, range.c_str()) || !append_header(headers, if_range.c_str())) {
            return std::nullopt;
        }
    } else if (first_piece_end > 0) {
        const std::string range = "Range: bytes=0-" + std::to_string(first_piece_end - 1);
        if (!append_header(headers, range.c_str())) {
            return std::nullopt;
        }
    } else if (request.condition && !append_header(headers, request.condition->c_str())) {
        return std::nullopt;
    }
    return headers;
}

void set_fetch_options(CURL* handle, const std::string& address, const curl_slist* headers,
                       Exchange& exchange, const FileFetchOptions& options) {
    set_common_options(handle, options.idle_limit);
    apply_proxy(handle, options.proxy, address);
    set_receive_buffer(handle,
                       receive_buffer_under(options.rate_limit, options.connections_per_file));
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kDownloadUserAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
}

}  // namespace

std::optional<ExchangeResult> run_exchange(const ExchangeRequest& request, PartFile& part,
                                           ControlFile& control_file,
                                           const FileFetchOptions& options) {
    CurlEasy easy(curl_easy_init());
    CurlMulti multi(curl_multi_init());
    // Under a speed limit a file that may be split is asked for its first
    // piece alone, so that this request too is read to its end: a connection
    // closed early throws away what the server had sent into its buffers.
    const bool limited = options.rate_limit != nullptr && options.rate_limit->limit() > 0;
    const std::uint64_t first_piece_end =
        limited && request.split_connections > 1 && !request.resume && !request.condition
            ? kMinPieceBytes
            : 0;
    std::optional<CurlSlist> headers = request_header_list(request, first_piece_end);
    if (!easy || !multi || !headers) {
        return std::nullopt;
    }
    const bool may_split = request.split_connections > 1;
    const RateShare share(options.rate_limit);
    TransferHandover handover;
    Exchange exchange(easy.get(), request, part, control_file, options,
                      may_split ? &handover : nullptr, first_piece_end);
    set_fetch_options(easy.get(), request.address, headers->get(), exchange, options);
    // A transfer that may change hands reaches its taker through a relay.
    auto relay = may_split ? std::make_unique<ResponseRelay>() : nullptr;
    if (relay) {
        relay->set_header_sink([&exchange](std::string_view line) { exchange.take_header(line); });
        relay->set_body_sink([&exchange](const char* data, std::size_t length) {
            return exchange.take_body(data, length);
        });
        relay->attach(easy.get());
    }
    const TransferOutcome outcome =
        run_transfer(multi.get(), easy.get(), options.control, limits_of(options), &handover);
    // A first piece may end before the handover it asked for: the rest is
    // still asked in ranges, with no request left running.
    const bool first_piece_done = first_piece_end > 0 && exchange.split_by() && outcome.ok() &&
                                  part.size() == first_piece_end;
    if (!outcome.handed_over && !first_piece_done) {
        exchange.settle(outcome);
        return exchange.result();
    }
    if (!outcome.handed_over) {
        relay.reset();  // nothing more comes: the driver asks for every range anew
    }
    ExchangeResult result = exchange.result();
    result.handed_over = HandedOver{
        .first = FirstResponse{.multi = std::move(multi),
                               .easy = std::move(easy),
                               .headers = std::move(*headers),
                               .relay = std::move(relay),
                               .position = part.size(),
                               .asked_end = first_piece_end},
        .validator = *exchange.split_by(),
        .total = *result.total,
    };
    return result;
}

}  // namespace vx
