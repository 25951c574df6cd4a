#include "download/track_download.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "download/audio_signature.h"
#include "download/body_mark.h"
#include "download/hidden_file.h"
#include "download/origin_attributes.h"
#include "download/segmented_transfer.h"
#include "http/curl_handle.h"
#include "http/url_parts.h"

namespace vx {
namespace {

bool usable_file_name(const std::filesystem::path& target) {
    const std::filesystem::path name = target.filename();
    return !name.empty() && name != "." && name != "..";
}

// Whether the part file has a hole where the record claims bytes (a file of
// the right size made with ftruncate holds only zeros there). Where the file
// system cannot tell, none is assumed: a whole file's last byte is asked for
// anyway.
bool hole_in_claimed_ranges(int fd, const std::vector<ByteRange>& held) {
    bool hole = false;
    for (const ByteRange& range : held) {
        const off_t found = ::lseek(fd, static_cast<off_t>(range.begin), SEEK_HOLE);
        if (found < 0) {
            hole = errno == ENXIO;  // the claimed bytes lie past the end
            break;
        }
        if (static_cast<std::uint64_t>(found) < range.end) {
            hole = true;
            break;
        }
    }
    ::lseek(fd, 0, SEEK_END);  // one connection appends
    return hole;
}

// A record that says "whole" is not taken on its word: the last byte is asked
// for again, with If-Range, so that the server confirms the copy and its size
// before the file is committed.
RangeMap with_last_byte_asked(const RangeMap& map) {
    if (!map.whole() || map.total() == 0) {
        return map;
    }
    RangeMap asked(map.total());
    for (ByteRange range : map.ranges()) {
        range.end = std::min(range.end, map.total() - 1);
        if (!range.empty()) {
            asked.add(range);
        }
    }
    return asked;
}

// Gapped or whole: only ranges can go on from it. One connection goes on from
// a part that ends before the total (or before a total not yet known).
bool held_in_ranges(const ControlRecord& record) {
    const bool prefix_only =
        record.held.empty() || (record.held.size() == 1 && record.held.front().begin == 0 &&
                                (!record.total || record.held.front().end < *record.total));
    return record.total && !prefix_only;
}

// Whether the missing bytes fit above the free-space floor; unknown counts as yes.
bool room_for_the_rest(const PartFile& part, const RangeMap& map, const FileFetchOptions& options) {
    const auto free = part.free_bytes();
    const std::uint64_t missing = map.total() - map.held_bytes();
    return !free || (*free > options.min_free_bytes && *free - options.min_free_bytes >= missing);
}

// The address the first GET ended up at, after redirects; `fallback` when curl
// does not say.
std::string effective_address(CURL* easy, const std::string& fallback) {
    const char* address = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
    return address != nullptr && *address != '\0' ? std::string(address) : fallback;
}

}  // namespace

TrackDownload::TrackDownload(std::string_view url, std::filesystem::path target,
                             const FileFetchOptions& options)
    : url_(url),
      address_(escape_spaces(url)),
      target_(std::move(target)),
      options_(options),
      hidden_(target_),
      control_store_(hidden_.stand_in()),
      control_(control_store_) {}

FileFetchResult TrackDownload::run() {
    if (url_.empty()) {
        return failed(failure_of(FailureKind::bad_address));
    }
    // Checked as web_access checks addresses: http or https, a host, a valid
    // port, no control bytes.
    if (!crack_url(url_)) {
        return failed(failure_of(FailureKind::bad_address));
    }
    if (!usable_file_name(target_)) {
        return failed(failure_of(FailureKind::no_target));
    }
    if (options_.control != nullptr && !options_.control->wait_while_paused()) {
        return failed(failure_of(FailureKind::stopped));
    }
    ensure_curl_started();
    if (hidden_.failed()) {
        return failed(failed_file_step(hidden_.error()));
    }
    if (auto refused = open_part_file()) {
        return failed(std::move(*refused));
    }
    // After another copy answered, held bytes are neither resumed nor finished.
    std::optional<ControlRecord> saved =
        options_.whole_bodies_only ? std::nullopt : control_.load();
    if (std::optional<FileFetchResult> finished = finish_where_left(saved)) {
        return *finished;
    }
    const std::optional<ControlRecord> held = vouched_bytes(std::move(saved));
    if (!held && !start_over()) {
        return result_;
    }
    // Resaved at once: it may have dropped bytes past what it vouched for.
    if (held && !control_.begin(*held)) {
        return failed(failed_file_step(errno));
    }
    std::optional<HeldPrefix> prefix;
    if (held && held->held_prefix() > 0) {
        prefix = HeldPrefix{held->held_prefix(), held->validator, held->total};
    }
    FileFetchResult result = held && held_in_ranges(*held)
                                 ? fetch_missing_ranges(*held)
                                 : fetch_on_one_connection(std::move(prefix));
    if (!ranges_refused_) {
        return result;
    }
    // The server did not serve ranges as asked: the file starts over on one
    // connection, and is not split again in this run. The ranges' result is
    // result_ still, their bytes counted.
    result_.received = 0;
    if (!start_over()) {
        return result_;
    }
    return fetch_on_one_connection(std::nullopt);
}

std::optional<Failure> TrackDownload::open_part_file() {
    PartFileOpening opening = PartFile::open(target_, hidden_.stand_in());
    if (!opening.ok()) {
        return opening.failure;
    }
    part_.emplace(std::move(*opening.file));
    return std::nullopt;
}

// A run killed while a body was being finished left the body's marks, not a
// map to trust: the part file is judged again from its bytes. As judged, the
// steps run again; as the steps left it, it goes straight on to be recorded
// and moved; anything else (a step cut halfway) is dropped and fetched again.
std::optional<FileFetchResult> TrackDownload::finish_where_left(
    const std::optional<ControlRecord>& record) {
    if (!record || !record->finishing || record->asked_url != url_) {
        return std::nullopt;
    }
    const std::optional<BodyMark> now = mark_of_body(part_->fd());
    const FinishingMarks& marks = *record->finishing;
    const bool as_judged = now && *now == marks.judged;
    const bool as_stepped = now && marks.stepped && *now == *marks.stepped;
    if (!as_judged && !as_stepped) {
        return std::nullopt;
    }
    result_.total = marks.judged.size;
    result_.received = marks.judged.size;
    if (!control_.begin(*record)) {
        return failed(failed_file_step(errno));
    }
    if (auto failure =
            record_and_commit(record->reached_url, validator_from_if_range(record->validator),
                              as_stepped && !as_judged)) {
        return failed(std::move(*failure));
    }
    return result_;
}

// The control file's record when it vouches for the part file: of this row's
// address, and every byte it claims really on the disk. A part file that is
// missing, shorter than the record claims or has holes where it claims bytes
// vouches for nothing.
std::optional<ControlRecord> TrackDownload::vouched_bytes(std::optional<ControlRecord> record) {
    if (!record || record->finishing || record->asked_url != url_ ||
        record->held_end() > part_->size() || hole_in_claimed_ranges(part_->fd(), record->held)) {
        return std::nullopt;
    }
    // Bytes past what the record vouches for came after its last save: one
    // connection goes on right after the vouched ones.
    if (!held_in_ranges(*record) && !part_->keep_first(record->held_prefix())) {
        return std::nullopt;
    }
    return record;
}

// Nothing held is usable: the part file is emptied and the control file goes,
// with any side file an earlier version left. False, with the failure in the
// result, when the part file cannot be emptied.
bool TrackDownload::start_over() {
    control_.remove();
    for (const std::string_view suffix : kOldSideSuffixes) {
        remove_hidden_file(hidden_sibling(hidden_.stand_in(), suffix));
    }
    if (!part_->keep_first(0)) {
        result_ = failed(failed_file_step(part_->error()));
        return false;
    }
    return true;
}

// At most two requests: a range answer that does not fit empties the part
// file and asks once more for the whole body. The body bytes of both count.
FileFetchResult TrackDownload::fetch_on_one_connection(std::optional<HeldPrefix> held) {
    // Asked only whether the file in place changed, when it is the one an
    // earlier fetch of this address saved and nobody has touched it since.
    std::optional<std::string> condition;
    if (!held && !ranges_refused_) {
        condition = conditional_header_for(target_, url_);
    }
    std::size_t connections =
        ranges_refused_ || options_.whole_bodies_only ? 1 : options_.connections_per_file;
    std::optional<ExchangeResult> last;
    for (int request = 0; request < 2; ++request) {
        const ExchangeRequest asked{.address = address_,
                                    .asked_url = url_,
                                    .resume = held,
                                    .condition = request == 0 ? condition : std::nullopt,
                                    .split_connections = connections};
        last = run_exchange(asked, *part_, control_, options_);
        if (!last) {
            return failed(failure_of(FailureKind::write_failed));
        }
        result_.bytes += last->bytes;
        if (last->handed_over) {
            return fetch_rest_in_ranges(std::move(*last->handed_over));
        }
        // Best effort: what it cannot keep, a later run asks for again.
        control_.flush(part_->fd());
        if (last->plan != ExchangePlan::restart) {
            break;
        }
        if (!start_over()) {
            return result_;
        }
        held.reset();
        // After another copy answered, the file stays on one connection.
        if (last->plain_again) {
            connections = 1;
        }
        result_.another_copy = result_.another_copy || last->another_copy;
    }
    return finish(*last, held);
}

// The rest of a file whose first GET was handed over as it runs: the part
// file holds its first `first.position` bytes. The other ranges are asked of
// the address the first GET reached after redirects.
FileFetchResult TrackDownload::fetch_rest_in_ranges(HandedOver handed) {
    RangeMap map(handed.total);
    map.add({0, handed.first.position});
    const std::string reached = effective_address(handed.first.easy.get(), address_);
    // The record goes down before any byte lands past the first range.
    ::fdatasync(part_->fd());
    if (!control_.begin(ControlRecord{.asked_url = url_,
                                      .reached_url = reached,
                                      .validator = handed.validator,
                                      .total = handed.total,
                                      .held = map.ranges()})) {
        return failed(failed_file_step(errno));
    }
    return run_ranges(reached, handed.validator, std::move(map), std::move(handed.first));
}

// The missing ranges of a file whose control file vouches for its part file,
// on as many connections as the options allow (one asks for the gaps one
// after the other), of the address the body came from.
FileFetchResult TrackDownload::fetch_missing_ranges(const ControlRecord& record) {
    return run_ranges(record.reached_url, record.validator, with_last_byte_asked(*record.map()),
                      std::nullopt);
}

// Fetches what `map` lacks into the part file and moves the whole body into
// place; the control file keeps the map until then.
FileFetchResult TrackDownload::run_ranges(const std::string& address, const std::string& validator,
                                          RangeMap map, std::optional<FirstResponse> first) {
    result_.total = map.total();
    result_.received = map.held_bytes();
    if (map.total() > options_.max_body_bytes) {
        control_.remove();
        part_->discard();
        result_.received = 0;
        return failed(failure_of(FailureKind::too_large));
    }
    if (!room_for_the_rest(*part_, map, options_)) {
        return failed(failure_of(FailureKind::disk_full));
    }
    const SegmentedFetchRequest request{
        .address = address,
        .validator = validator,
        .connections = std::max<std::size_t>(1, options_.connections_per_file),
    };
    SegmentedFetchOptions ranged;
    ranged.control = options_.control;
    ranged.rate_limit = options_.rate_limit;
    ranged.control_file = &control_;
    ranged.idle_limit = options_.idle_limit;
    ranged.proxy = options_.proxy;
    ranged.on_progress = options_.on_progress;
    const bool resumed = map.held_bytes() > 0 && !first;

    const SegmentedFetchResult ranges =
        fetch_segments(part_->fd(), map, request, ranged, std::move(first));
    result_.bytes += ranges.bytes;
    result_.received = map.held_bytes();
    if (ranges.whole()) {
        if (auto failure = record_and_commit(address, validator_from_if_range(validator))) {
            return failed(std::move(*failure));
        }
        result_.status = 206;
        result_.resumed = resumed;
        return result_;
    }
    if (ranges.fall_back) {
        ranges_refused_ = true;
        result_.another_copy = result_.another_copy || ranges.another_copy;
        result_.status = ranges.status;
        return result_;
    }
    if (ranges.status != 0) {
        result_.status = ranges.status;
    }
    // Text where the file starts: nothing held is worth keeping. A page in a
    // later range leaves the other ranges for the next try.
    if (ranges.failure->kind == FailureKind::not_audio) {
        part_->discard();
        control_.remove();
        result_.received = 0;
    }
    return failed(*ranges.failure);
}

// Moves a whole body that came on one connection into place, or says why
// not; the part file keeps what a later try can resume.
FileFetchResult TrackDownload::finish(const ExchangeResult& last,
                                      const std::optional<HeldPrefix>& held) {
    result_.status = last.status;
    result_.total = last.total;
    result_.retry_after = last.retry_after;
    result_.resumed = last.resumed;
    result_.received = part_->size();
    body_type_ = last.content_type;

    std::error_code ignored;
    if (last.plan == ExchangePlan::unchanged) {
        part_->discard();
        control_.remove();
        result_.received = 0;
        result_.unchanged = true;
        return result_;
    }
    std::optional<Failure> failure;
    if (last.plan == ExchangePlan::restart) {
        failure = failure_of(FailureKind::connection_reset);  // the range answer does not fit
    } else if (last.plan == ExchangePlan::refuse) {
        failure = last.failure;
    } else if (part_->size() == 0 && std::filesystem::exists(target_, ignored)) {
        failure = failure_of(FailureKind::empty_body);  // the existing file is kept
    } else {
        // What names the finished body's version: the last response's
        // validator, else, for a resumed body, the one its rest was asked with.
        std::optional<TrackValidator> origin = last.validator;
        if (!origin && held) {
            origin = validator_from_if_range(held->if_range);
        }
        if (auto failure = record_and_commit(last.effective_url, origin)) {
            return failed(std::move(*failure));
        }
        return result_;
    }
    FileFetchResult result = failed(std::move(*failure));
    // Received bytes stay for the next try, unless nothing could resume them:
    // no bytes, no control file, or a body that is over the cap anyway.
    if (part_->size() == 0 || !control_.record() || result.failed_with(FailureKind::too_large)) {
        part_->discard();
        control_.remove();
        result.received = 0;
    }
    return result;
}

// What the start of the part file shows, for the words of a refusal.
RefusedBody TrackDownload::refused_body() const {
    std::string first(kShownBodyBytes, '\0');
    const ssize_t got = ::pread(part_->fd(), first.data(), first.size(), 0);
    first.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return RefusedBody{body_type_, std::move(first)};
}

// The end of a download, in this order: the whole file is judged; the
// caller's finish steps run on it; it is made durable, given its mode and
// checked to be the file written; where it came from goes on it; it is
// renamed over the track; and the track's name is checked to name it. The
// origin goes on before the rename, so that a track never carries half of
// one; the control file goes after it, so that a run killed in between leaves
// one that the next run's size check drops. Best effort for the record: where
// attributes cannot be kept, the next fetch simply downloads again.
// `stepped`: the steps ran in an earlier run, which left the bytes as they are.
std::optional<Failure> TrackDownload::record_and_commit(std::string_view reached,
                                                        const std::optional<TrackValidator>& origin,
                                                        bool stepped) {
    // Judged here, not as the bytes come: a tag with a picture can be far
    // longer than what is held back, and the file's start may have come in an
    // earlier run or on another connection.
    if (!file_has_audio_signature(part_->fd())) {
        Failure refused = failure_of(FailureKind::not_audio, {.refused = refused_body()});
        part_->discard();
        control_.remove();
        result_.received = 0;
        return refused;
    }
    if (!stepped) {
        if (auto failure = run_finish_steps()) {
            // The bytes are no longer those the control file vouches for.
            part_->discard();
            control_.remove();
            result_.received = 0;
            return failure;
        }
    }
    if (!part_->seal()) {
        return failure_of(FailureKind::write_failed, {.system_error = part_->error()});
    }
    if (origin && !reached.empty()) {
        record_track_origin(part_->descriptor(), reached, url_, *origin, options_.set_attribute);
    }
    if (!part_->commit()) {
        if (part_->replaced()) {
            // Our file is no longer the track: it keeps no record, and the
            // swapped-in one is not ours to touch.
            remove_track_origin(part_->descriptor());
            control_.remove();
            result_.received = 0;
            return failure_of(FailureKind::replaced_on_save);
        }
        remove_track_origin(part_->descriptor());
        return failure_of(FailureKind::write_failed, {.system_error = part_->error()});
    }
    control_.remove();
    return std::nullopt;
}

// The caller's steps change the bytes in place: before the first, the
// control file trades its map for the bytes as judged, and after the last it
// adds them as the steps left them, so that a run killed in between is
// judged by its bytes. A body with no control file (no validator, nothing to
// resume) keeps none: a part file without one is started over.
std::optional<Failure> TrackDownload::run_finish_steps() {
    if (options_.finish_steps.empty()) {
        return std::nullopt;
    }
    mark_finishing(false);
    for (const FinishStep& step : options_.finish_steps) {
        if (auto failure = step(part_->fd())) {
            return failure;
        }
    }
    mark_finishing(true);
    return std::nullopt;
}

// Marks the body's bytes as they are now, once they are on the disk. Where
// the mark cannot be taken or kept, the control file goes: a kill then costs
// a fetch, never a wrong file.
void TrackDownload::mark_finishing(bool stepped) {
    if (!control_.record()) {
        return;
    }
    ::fdatasync(part_->fd());
    const std::optional<BodyMark> mark = mark_of_body(part_->fd());
    ControlRecord record = *control_.record();
    if (mark && stepped && record.finishing) {
        record.finishing->stepped = *mark;
    } else if (mark && !stepped) {
        record.finishing = FinishingMarks{.judged = *mark, .stepped = std::nullopt};
    }
    if (!mark || !record.finishing || !control_.begin(std::move(record))) {
        control_.remove();
    }
}

FileFetchResult TrackDownload::failed(Failure why) {
    result_ = with_failure(std::move(result_), std::move(why));
    return result_;
}

}  // namespace vx
