#include "download/segmented_transfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "download/body_check.h"
#include "download/range_request.h"
#include "download/response_relay.h"
#include "download/resume_headers.h"
#include "http/curl_handle.h"
#include "http/header_block_collector.h"
#include "http/transfer_loop.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// One range request in flight, and what its answer has shown so far.
struct Connection {
    explicit Connection(RateLimit* limit) : share(limit) {}

    RateShare share;
    RangeRequest request;
    std::unique_ptr<ResponseRelay> relay;
    std::size_t piece = 0;
    std::uint64_t offset = 0;  // where its range was asked to begin
    HeaderBlockCollector headers{LaterResponses::replace};
    std::optional<RangeAnswer> answer;  // settled by the first body byte, or at the end
    // The body's first bytes, held back until they show it is the file and
    // not a page; empty once they were judged.
    std::string held;
    bool looked = false;
    long status = 0;
    int write_error = 0;  // errno of a failed write; 0 while none failed
    bool got_bytes = false;
    Clock::duration idle{};  // running time since its last byte
    // Held itself for a spent budget: bytes came, the limit and not the
    // server keeps them waiting, and no silence is counted.
    bool holding = false;
};

// Writes all of `length` at `offset`; false with errno set when it could not.
bool write_at(int fd, const char* data, std::uint64_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t written = ::pwrite(fd, data, length, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        length -= static_cast<std::uint64_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// The file's connections as the transfer loop's set.
class Driver final : public TransferSet {
  public:
    Driver(int fd, RangeMap& map, const SegmentedFetchRequest& request,
           const SegmentedFetchOptions& options, std::optional<FirstResponse> first)
        : fd_(fd),
          map_(&map),
          request_(&request),
          options_(&options),
          plan_(map, options.min_piece),
          cap_(std::clamp<std::size_t>(request.connections, 1, 64)),
          multi_(first ? std::move(first->multi) : CurlMulti(curl_multi_init())) {
        // Under a limit, bytes in flight on a connection closed early are
        // bytes the server sent for nothing: every range is read to its end.
        if (options.rate_limit != nullptr && options.rate_limit->limit() > 0 && cap_ > 1) {
            plan_.fix_pieces(cap_, first ? first->asked_end : 0);
        }
        if (first) {
            adopt(std::move(*first));
        }
    }

    ~Driver() override { close_all(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    SegmentedFetchResult run();

    // The loop's side.
    bool refill(CURLM* multi) override;
    void finished(CURL* easy, CURLcode /*result: judged by the answer and the bytes*/) override;
    void stepped(std::chrono::milliseconds running) override;
    bool done() const override { return ended_ || (running_.empty() && plan_.finished()); }
    bool running() const override { return !running_.empty(); }
    std::chrono::milliseconds hold() override;
    void paused() override { flush_held(); }

  private:
    void adopt(FirstResponse first);
    void listen(Connection& connection);
    std::size_t take_body(Connection& connection, const char* data, std::size_t length);
    std::size_t write_body(Connection& connection, const char* data, std::size_t length);
    bool look_at_start(Connection& connection);
    bool stalled(const Connection& connection) const;
    bool start_connections(Clock::time_point now);
    void resume_connections();
    void close_done_and_silent(Clock::duration since_last_look);
    void end_connection(Connection& connection);
    void judge(Connection& connection);
    void close_all();
    void note_held(std::uint64_t new_bytes);
    void flush_held(bool due_only = false);
    void control_not_saved();
    void wind_up();
    Failure failure_of_run(long status) const;
    SegmentedFetchResult finish(std::optional<Failure> failure, long status = 0);
    SegmentedFetchResult fall_back(long status);

    int fd_;
    RangeMap* map_;
    const SegmentedFetchRequest* request_;
    const SegmentedFetchOptions* options_;
    SegmentPlan plan_;
    std::size_t cap_;  // connections allowed; lowered when the server turns more away
    CurlMulti multi_;
    std::vector<std::unique_ptr<Connection>> running_;
    SegmentedFetchResult result_;
    bool ended_ = false;      // set by a connection that ends the whole: it fails, or
    bool fall_back_ = false;  // it falls back to one connection
    long ending_status_ = 0;
    int write_error_ = 0;  // errno of the write or save that failed it; 0 when none did
    // The last range refused for what its body showed (a page, or text where
    // the file starts); it fails the run when the range kept being refused.
    std::optional<Failure> refused_;
    std::size_t resume_turn_ = 0;  // where the next step starts letting held connections go on
    int fails_in_row_ = 0;         // range requests ended without a byte since the last byte
    int cuts_ = 0;                 // range requests cut after some bytes
    Clock::time_point no_request_before_{};
};

void Driver::listen(Connection& connection) {
    connection.relay->set_header_sink(
        [&connection](std::string_view line) { connection.headers.add_line(line); });
    connection.relay->set_body_sink([this, &connection](const char* data, std::size_t length) {
        return take_body(connection, data, length);
    });
}

void Driver::adopt(FirstResponse first) {
    auto connection = std::make_unique<Connection>(options_->rate_limit);
    connection->request = RangeRequest{std::move(first.easy), std::move(first.headers)};
    connection->relay = std::move(first.relay);
    connection->offset = first.position;
    connection->answer = RangeAnswer::take;  // judged by the fetch that started it
    connection->looked = true;
    connection->holding = true;  // it may have held itself before it changed hands
    const auto piece = plan_.take(first.position);
    if (!multi_ || !connection->request.easy || !connection->relay || !piece) {
        // Nothing to go on with here: the transfer ends, the ranges are asked for anew.
        if (multi_ && connection->request.easy) {
            curl_multi_remove_handle(multi_.get(), connection->request.easy.get());
        }
        if (piece) {
            plan_.release(piece->id);
        }
        return;
    }
    connection->piece = piece->id;
    listen(*connection);
    running_.push_back(std::move(connection));
    result_.most_connections = 1;
}

void Driver::judge(Connection& connection) {
    curl_easy_getinfo(connection.request.easy.get(), CURLINFO_RESPONSE_CODE, &connection.status);
    connection.answer =
        judge_range_answer(connection.status, connection.headers.find("Content-Range"),
                           connection.offset, map_->total());
    // The asked bytes of another copy are not ours either.
    if (connection.answer == RangeAnswer::take &&
        !same_copy(request_->validator, connection.headers.find("ETag"),
                   connection.headers.find("Last-Modified"))) {
        connection.answer = RangeAnswer::fall_back;
        result_.another_copy = true;
    }
}

// A range is judged as a whole body is: a text type, or a start like a web
// page, is not the file, nor is text where the file starts. False when it is
// not: that range is refused as one refused before a byte, and only it.
bool Driver::look_at_start(Connection& connection) {
    connection.looked = true;
    const ResponseHead head{.status = 206,
                            .content_range = connection.headers.find("Content-Range"),
                            .content_type = connection.headers.find("Content-Type")};
    const AskedRange asked{
        .first = connection.offset, .last = std::nullopt, .total = map_->total()};
    const BodyVerdict verdict = check_body(asked, head, connection.held).verdict;
    if (verdict == BodyVerdict::web_page) {
        refused_ = failure_of(FailureKind::web_page);
    } else if (verdict == BodyVerdict::not_audio) {
        refused_ = failure_of(FailureKind::not_audio,
                              {.refused = RefusedBody{std::string(head.content_type.value_or("")),
                                                      connection.held.substr(0, kShownBodyBytes)}});
    } else {
        return true;
    }
    connection.held.clear();
    return false;
}

std::size_t Driver::take_body(Connection& connection, const char* data, std::size_t length) {
    connection.holding = budget_spent(options_->rate_limit);
    if (connection.holding) {
        return CURL_WRITEFUNC_PAUSE;  // curl keeps the bytes until refill lets it go on
    }
    if (!connection.answer) {
        judge(connection);
    }
    const auto piece = plan_.piece(connection.piece);
    // An answer that is not the asked range is never written.
    if (connection.answer != RangeAnswer::take || !piece) {
        return 0;
    }
    connection.idle = {};
    if (!connection.looked) {
        connection.held.append(data, length);
        if (connection.held.size() < std::min<std::uint64_t>(kBodyLookBytes, piece->left())) {
            return length;
        }
        if (!look_at_start(connection)) {
            return 0;
        }
        const std::string held = std::exchange(connection.held, {});
        return write_body(connection, held.data(), held.size()) == held.size() ? length : 0;
    }
    return write_body(connection, data, length);
}

std::size_t Driver::write_body(Connection& connection, const char* data, std::size_t length) {
    const auto piece = plan_.piece(connection.piece);
    if (!piece) {
        return 0;
    }
    const std::uint64_t usable = std::min<std::uint64_t>(length, piece->left());
    if (usable > 0) {
        if (!write_at(fd_, data, usable, piece->position)) {
            connection.write_error = errno;
            return 0;
        }
        plan_.accept(connection.piece, usable);
        map_->add({piece->position, piece->position + usable});
        result_.bytes += usable;
        connection.got_bytes = true;
        connection.idle = {};
        fails_in_row_ = 0;
        refused_.reset();  // counted with the fails in a row
        note_held(usable);
        if (options_->rate_limit != nullptr) {
            options_->rate_limit->spend(usable);
        }
        if (options_->on_progress) {
            options_->on_progress(FetchProgress{map_->held_bytes(), map_->total()});
        }
    }
    // Past the piece's end (a split moved it): taking less ends the transfer.
    return usable == length ? length : 0;
}

bool Driver::start_connections(Clock::time_point now) {
    if (now < no_request_before_) {
        return true;
    }
    // All pieces are taken before any request goes out, so that each asks
    // only up to where the next one begins.
    std::vector<std::size_t> fresh;
    while (running_.size() + fresh.size() < cap_) {
        const auto piece = plan_.next();
        if (!piece) {
            break;
        }
        fresh.push_back(piece->id);
    }
    for (const std::size_t id : fresh) {
        const Piece piece = *plan_.piece(id);
        // Counted among the limit's sharers before its buffer is sized.
        auto connection = std::make_unique<Connection>(options_->rate_limit);
        auto request = make_range_request(
            request_->address, piece.position, piece.end, request_->validator, options_->idle_limit,
            receive_buffer_under(options_->rate_limit, cap_), options_->proxy);
        if (!request) {
            plan_.release(id);
            return false;
        }
        connection->request = std::move(*request);
        connection->relay = std::make_unique<ResponseRelay>();
        connection->piece = id;
        connection->offset = piece.position;
        listen(*connection);
        connection->relay->attach(connection->request.easy.get());
        if (curl_multi_add_handle(multi_.get(), connection->request.easy.get()) != CURLM_OK) {
            plan_.release(id);
            return false;
        }
        running_.push_back(std::move(connection));
        ++result_.requests;
    }
    result_.most_connections = std::max(result_.most_connections, running_.size());
    return true;
}

// Takes the connection out; what its piece lacks goes back to the plan.
void Driver::end_connection(Connection& connection) {
    curl_multi_remove_handle(multi_.get(), connection.request.easy.get());
    // A body shorter than the look is judged on what came.
    if (!connection.looked && !connection.held.empty() && look_at_start(connection)) {
        const std::string held = std::exchange(connection.held, {});
        write_body(connection, held.data(), held.size());
    }
    const bool done = plan_.piece(connection.piece) && plan_.piece(connection.piece)->done();
    plan_.release(connection.piece);
    if (connection.write_error != 0) {
        ended_ = true;
        write_error_ = connection.write_error;
    } else if (!done) {
        if (!connection.answer && connection.status == 0) {
            // No body came: judge whatever answer there was (none when it did not connect).
            curl_easy_getinfo(connection.request.easy.get(), CURLINFO_RESPONSE_CODE,
                              &connection.status);
            if (connection.status != 0) {
                judge(connection);
            }
        }
        if (connection.answer == RangeAnswer::fall_back) {
            ended_ = true;
            fall_back_ = true;
            ending_status_ = connection.status;
        } else if (!connection.got_bytes) {
            // Refused, busy or broken before a byte: a pause, then again. A
            // server that says when to come back is asked then, on as many
            // connections; one that turns a connection away unasked gets fewer.
            ++fails_in_row_;
            const auto retry_after = connection.headers.find("Retry-After");
            const auto asked = (connection.status == 429 || connection.status == 503) && retry_after
                                   ? parse_retry_after(*retry_after, std::time(nullptr))
                                   : std::nullopt;
            const Clock::duration pause =
                asked ? std::max<Clock::duration>(
                            options_->retry_pause,
                            std::min<Clock::duration>(*asked, kLongestRetryAfter))
                      : Clock::duration(options_->retry_pause);
            no_request_before_ = std::max(no_request_before_, Clock::now() + pause);
            if (!asked) {
                cap_ = std::max<std::size_t>(1, std::min(cap_, running_.size() - 1));
            }
            if (fails_in_row_ >= options_->tries_per_range) {
                ended_ = true;
                ending_status_ = connection.status;
            }
        } else if (++cuts_ > options_->cuts_per_run) {
            ended_ = true;
        }
        // Otherwise a range cut after some bytes is asked for again at once from where it stopped.
    }
    std::erase_if(running_, [&](const auto& held) { return held.get() == &connection; });
}

bool Driver::refill(CURLM* /*multi: the driver's own*/) {
    resume_connections();
    return start_connections(Clock::now());
}

// Each step starts with the next connection, so that the first to go on
// after a held budget, which takes what the budget allows, is a different
// one each time and no range falls behind the others.
void Driver::resume_connections() {
    if (running_.empty()) {
        return;
    }
    std::vector<Connection*> broken;
    const std::size_t first = ++resume_turn_ % running_.size();
    for (std::size_t i = 0; i < running_.size(); ++i) {
        Connection& connection = *running_[(first + i) % running_.size()];
        if (!connection.holding) {
            continue;
        }
        if (const CURLcode resumed = resume_held(connection.request.easy.get());
            resumed != CURLE_OK) {
            broken.push_back(&connection);
        }
    }
    for (Connection* connection : broken) {
        end_connection(*connection);
    }
}

void Driver::finished(CURL* easy, CURLcode /*result*/) {
    const auto found = std::find_if(running_.begin(), running_.end(), [&](const auto& held) {
        return held->request.easy.get() == easy;
    });
    if (found != running_.end()) {
        end_connection(**found);
    }
}

void Driver::stepped(std::chrono::milliseconds running) {
    close_done_and_silent(running);
    flush_held(/*due_only=*/true);
}

// A spent budget holds every connection: nothing is read, nothing is asked.
std::chrono::milliseconds Driver::hold() {
    return budget_hold(options_->rate_limit);
}

// A range whose connection went quiet while every other connection of the
// file has nothing left to do holds the whole file back: a new connection is
// likelier to deliver than waiting for the idle limit.
bool Driver::stalled(const Connection& connection) const {
    // One connection keeps the idle limit: there is no other to wait on.
    if (request_->connections < 2 || connection.idle < options_->stall_limit) {
        return false;
    }
    // Ranges still waiting are nobody's work: with room under the cap they
    // would have a connection by now. A connection as quiet as this one has
    // stalled too, and waiting on each other would last the idle limit.
    return std::none_of(running_.begin(), running_.end(), [&](const auto& other) {
        const auto piece = plan_.piece(other->piece);
        return other.get() != &connection && piece && !piece->done() &&
               other->idle < options_->stall_limit;
    });
}

void Driver::close_done_and_silent(Clock::duration since_last_look) {
    std::vector<Connection*> closing;
    for (const auto& connection : running_) {
        if (!connection->holding) {
            connection->idle += since_last_look;
        }
    }
    for (const auto& connection : running_) {
        const auto piece = plan_.piece(connection->piece);
        // Done: its request reached the start of the next range. Silent: cut.
        if ((piece && piece->done()) || connection->idle >= options_->idle_limit ||
            stalled(*connection)) {
            closing.push_back(connection.get());
        }
    }
    for (Connection* connection : closing) {
        end_connection(*connection);
    }
}

void Driver::close_all() {
    for (const auto& connection : running_) {
        curl_multi_remove_handle(multi_.get(), connection->request.easy.get());
        plan_.release(connection->piece);
    }
    running_.clear();
}

void Driver::note_held(std::uint64_t new_bytes) {
    ControlFile* file = options_->control_file;
    if (file != nullptr && !file->note(fd_, map_->ranges(), new_bytes)) {
        control_not_saved();
    }
}

void Driver::flush_held(bool due_only) {
    ControlFile* file = options_->control_file;
    if (file != nullptr && !(due_only ? file->save_if_due(fd_) : file->flush(fd_))) {
        control_not_saved();
    }
}

// A map that cannot be kept would let a later run trust nothing or the wrong
// bytes: the file fails, and says why (errno is the save's).
void Driver::control_not_saved() {
    if (!ended_) {
        ended_ = true;
        write_error_ = errno;
    }
}

// Why the run failed: a write or save, a range refused again and again for
// its body, or for its status; otherwise cut or refused connections, which a
// later try resumes from the control file.
Failure Driver::failure_of_run(long status) const {
    if (write_error_ != 0) {
        return failed_file_step(write_error_);
    }
    if (refused_) {
        return *refused_;
    }
    if (status != 0) {
        return failure_of(FailureKind::http_status, {.http_status = status});
    }
    return failure_of(FailureKind::connection_reset);
}

void Driver::wind_up() {
    close_all();
    flush_held();
}

SegmentedFetchResult Driver::finish(std::optional<Failure> failure, long status) {
    wind_up();
    result_.failure = std::move(failure);
    result_.status = status;
    return result_;
}

SegmentedFetchResult Driver::fall_back(long status) {
    result_.fall_back = true;
    return finish(std::nullopt, status);
}

SegmentedFetchResult Driver::run() {
    if (map_->total() == 0 || request_->validator.empty()) {
        return fall_back(0);  // no size or no validator to split by
    }
    if (!multi_) {
        return finish(failure_of_run(0));
    }
    const std::optional<Failure> loop_failure =
        run_transfers(multi_.get(), *this, options_->control);
    if (loop_failure && loop_failure->kind == FailureKind::stopped) {
        return finish(loop_failure);
    }
    if (ended_ && fall_back_) {
        return fall_back(ending_status_);
    }
    if (ended_ || loop_failure || !map_->whole()) {
        // Judged once the connections are closed and the map saved: a save
        // that fails is the failure.
        wind_up();
        const long status = ended_ ? ending_status_ : 0;
        result_.failure = failure_of_run(status);
        result_.status = status;
        return result_;
    }
    return finish(std::nullopt);
}

}  // namespace

SegmentedFetchResult fetch_segments(int part_fd, RangeMap& map,
                                    const SegmentedFetchRequest& request,
                                    const SegmentedFetchOptions& options,
                                    std::optional<FirstResponse> first) {
    ensure_curl_started();
    Driver driver(part_fd, map, request, options, std::move(first));
    return driver.run();
}

}  // namespace vx
