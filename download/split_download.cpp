#include "download/split_download.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "download/origin_attributes.h"
#include "download/range_map_file.h"

namespace vx {
namespace {

// A killed run loses at most what arrived since the last save: half a second,
// and at most a MiB.
constexpr std::chrono::milliseconds kSaveEvery{500};
constexpr std::uint64_t kSaveEveryBytes = 1u << 20;

// Nothing held is usable: the map goes, the part file is emptied, and the
// caller fetches on one connection (none); a value when even that failed.
std::optional<FileFetchResult> start_over(PartFile& part, RangeMapStore& store,
                                          FileFetchResult result) {
    store.remove();
    if (!part.start_over(std::nullopt)) {
        return with_failure(std::move(result), {FetchFailure::write_failed,
                                                std::string("cannot empty the part file: ") +
                                                    std::strerror(part.error()),
                                                part.error()});
    }
    return std::nullopt;
}

// Whether the missing bytes fit above the free-space floor; unknown counts as yes.
bool room_for_the_rest(const PartFile& part, const RangeMap& map, const FileFetchOptions& options) {
    const auto free = part.free_bytes();
    const std::uint64_t missing = map.total() - map.held_bytes();
    return !free || (*free > options.min_free_bytes && *free - options.min_free_bytes >= missing);
}

FileFetchResult failure_of(const SegmentedFetchResult& ranges, FileFetchResult result) {
    if (ranges.write_error != 0) {
        const bool full = ranges.write_error == ENOSPC || ranges.write_error == EDQUOT;
        return with_failure(std::move(result),
                            {full ? FetchFailure::disk_full : FetchFailure::write_failed,
                             ranges.reason, ranges.write_error});
    }
    if (ranges.status != 0) {
        result.status = ranges.status;
        return with_failure(std::move(result), {FetchFailure::http_status, ranges.reason});
    }
    // Cut or refused connections: a later try resumes from the map.
    return with_failure(std::move(result), {FetchFailure::connection_reset, ranges.reason});
}

// Fetches what `map` lacks into the part file and moves the whole body into
// place; the map is kept beside it until then.
std::optional<FileFetchResult> run_ranges(const std::string& address, std::string_view asked_url,
                                          const std::string& validator, RangeMap map,
                                          const std::filesystem::path& target, PartFile& part,
                                          const FileFetchOptions& options,
                                          std::optional<FirstResponse> first,
                                          FileFetchResult result) {
    HiddenRangeMapStore store(target);
    result.total = map.total();
    result.received = map.held_bytes();
    if (map.total() > options.max_body_bytes) {
        store.remove();
        part.discard();
        result.received = 0;
        return with_failure(std::move(result), {FetchFailure::too_large,
                                                "the body's size " + std::to_string(map.total()) +
                                                    " is over the cap"});
    }
    if (!room_for_the_rest(part, map, options)) {
        return with_failure(
            std::move(result),
            {FetchFailure::disk_full,
             "disk full: the rest of the body would go below the free-space floor"});
    }
    const SegmentedFetchRequest request{
        .address = address,
        .validator = validator,
        .connections = std::max<std::size_t>(1, options.connections_per_file),
    };
    SegmentedFetchOptions ranged;
    ranged.control = options.control;
    ranged.rate_limit = options.rate_limit;
    ranged.store = &store;
    ranged.save_every = kSaveEvery;
    ranged.save_every_bytes = kSaveEveryBytes;
    ranged.idle_limit = options.idle_limit;
    ranged.proxy = options.proxy;
    ranged.on_progress = options.on_progress;
    const bool resumed = map.held_bytes() > 0 && !first;

    const SegmentedFetchResult ranges =
        fetch_segments(part.fd(), map, request, ranged, std::move(first));
    result.bytes += ranges.bytes;
    result.received = map.held_bytes();
    switch (ranges.outcome) {
        case SegmentedOutcome::whole:
            // Where it came from goes on the part file before the rename, as
            // for a body on one connection.
            if (const auto origin = validator_from_if_range(validator)) {
                record_track_origin(part.descriptor(), address, asked_url, *origin,
                                    options.set_attribute);
            }
            if (!part.commit()) {
                return with_failure(
                    std::move(result),
                    {FetchFailure::write_failed,
                     "cannot move the file into place: " + part.commit_failure(), part.error()});
            }
            // After the rename: a map left by a run killed in between is
            // caught by the next run's size check, not trusted.
            store.remove();
            result.ok = true;
            result.status = 206;
            result.resumed = resumed;
            return result;
        case SegmentedOutcome::fall_back:
            result.received = 0;
            return start_over(part, store, std::move(result));
        case SegmentedOutcome::stopped:
            return with_failure(std::move(result), {FetchFailure::stopped, "stopped"});
        case SegmentedOutcome::failed:
            break;
    }
    return failure_of(ranges, std::move(result));
}

// The address the first GET ended up at, after redirects; `fallback` when curl
// does not say.
std::string effective_address(CURL* easy, const std::string& fallback) {
    const char* address = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
    return address != nullptr && *address != '\0' ? std::string(address) : fallback;
}

}  // namespace

std::optional<std::string> split_validator(const SplitFacts& facts, std::size_t connections) {
    if (connections < 2 || !facts.validator || facts.validator->empty() || !facts.total ||
        (*facts.total < kMinSplitBytes && !facts.first_piece)) {
        return std::nullopt;
    }
    const bool plain_with_ranges =
        facts.asked_from == 0 && facts.status == 200 && facts.accepts_ranges;
    const bool ranged = (facts.asked_from > 0 || facts.first_piece) && facts.status == 206;
    if (!plain_with_ranges && !ranged) {
        return std::nullopt;
    }
    return facts.validator;
}

std::optional<FileFetchResult> fetch_rest_in_ranges(const std::string& address,
                                                    std::string_view asked_url, HandedOver handed,
                                                    const std::filesystem::path& target,
                                                    PartFile& part, const FileFetchOptions& options,
                                                    FileFetchResult so_far) {
    RangeMap map(handed.total);
    map.add({0, handed.first.position});
    // The map goes down before any byte lands past the first range, and the
    // validators go: from now on a part file without its map is not trusted.
    HiddenRangeMapStore store(target);
    ::fdatasync(part.fd());
    if (!save_range_map(store, RangeMapRecord{handed.validator, map})) {
        return with_failure(std::move(so_far), {FetchFailure::write_failed,
                                                "cannot save the range map beside the part file"});
    }
    if (!part.forget_validators()) {
        part.discard();
        return with_failure(std::move(so_far), {FetchFailure::write_failed,
                                                std::string("cannot remove the validators: ") +
                                                    std::strerror(part.error()),
                                                part.error()});
    }
    const std::string reached = effective_address(handed.first.easy.get(), address);
    return run_ranges(reached, asked_url, handed.validator, std::move(map), target, part, options,
                      std::move(handed.first), std::move(so_far));
}

namespace {

// Whether the part file has a hole where the map claims bytes (a file of the
// right size made with ftruncate holds only zeros there). Where the file
// system cannot tell, none is assumed: the last byte is asked for anyway.
bool hole_in_claimed_ranges(int fd, const RangeMap& map) {
    bool hole = false;
    for (const ByteRange& range : map.ranges()) {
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
    ::lseek(fd, 0, SEEK_END);  // the plain path appends
    return hole;
}

// A map from an earlier run that says "whole" is not taken on its word: its
// last byte is asked for again, with If-Range, so that the server confirms
// the copy and its size before the file is committed.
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

}  // namespace

std::optional<FileFetchResult> fetch_missing_ranges(const std::string& address,
                                                    std::string_view asked_url,
                                                    const std::filesystem::path& target,
                                                    PartFile& part,
                                                    const FileFetchOptions& options) {
    HiddenRangeMapStore store(target);
    const std::optional<std::string> text = store.load();
    RangeMapParse parsed = text ? parse_range_map(*text) : RangeMapParse{};
    // The bytes the map says are held must be in the part file: a map left
    // beside a newer, shorter part file vouches for nothing.
    if (!parsed.record || parsed.record->map.total() == 0 ||
        (!parsed.record->map.ranges().empty() &&
         parsed.record->map.ranges().back().end > part.size())) {
        return start_over(part, store, {});
    }
    if (hole_in_claimed_ranges(part.fd(), parsed.record->map)) {
        return start_over(part, store, {});
    }
    return run_ranges(address, asked_url, parsed.record->validator,
                      with_last_byte_asked(parsed.record->map), target, part, options, std::nullopt,
                      {});
}

}  // namespace vx
