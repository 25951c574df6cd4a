#include "download/file_fetch.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "download/fetch_exchange.h"
#include "download/part_file.h"
#include "download/range_map_file.h"
#include "download/split_download.h"
#include "http/curl_handle.h"
#include "http/url_parts.h"

namespace vx {
namespace {

bool usable_file_name(const std::filesystem::path& target) {
    const std::filesystem::path name = target.filename();
    return !name.empty() && name != "." && name != "..";
}

// Why the fetch cannot begin at all, if it cannot.
std::optional<FetchError> refused_request(std::string_view url, const std::filesystem::path& target,
                                          const FileFetchOptions& options) {
    if (url.empty()) {
        return FetchError{FetchFailure::bad_address, "empty address"};
    }
    // Checked as web_access checks addresses: http or https, a host, a valid
    // port, no control bytes.
    if (!crack_url(url)) {
        return FetchError{FetchFailure::bad_address, "cannot parse the address"};
    }
    if (!usable_file_name(target)) {
        return FetchError{FetchFailure::no_target, "no target file name"};
    }
    if (options.control != nullptr && !options.control->wait_while_paused()) {
        return FetchError{FetchFailure::stopped, "stopped"};
    }
    return std::nullopt;
}

std::string escaped_spaces(std::string_view url) {
    std::string address;
    for (const char c : url) {
        address += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    }
    return address;
}

// The requests of one try: the last one's exchange, or why none could be made.
struct Requests {
    std::optional<ExchangeResult> last;
    std::optional<FetchError> failure;
};

// At most two requests: a range answer that does not fit empties the part
// file and asks once more for the whole body. The body bytes of both count.
Requests run_requests(const std::string& address, PartFile& part, const FileFetchOptions& options,
                      const std::optional<std::string>& condition, FileFetchResult& result) {
    Requests requests;
    for (int request = 0; request < 2; ++request) {
        const std::uint64_t offset = part.validators() ? part.size() : 0;
        // After another copy answered, the file stays on one connection.
        const bool plain_again = requests.last && requests.last->plain_again;
        requests.last =
            run_exchange(address, part, options, offset, request == 0 ? condition : std::nullopt,
                         plain_again ? 1 : options.connections_per_file);
        if (!requests.last) {
            requests.failure =
                FetchError{FetchFailure::write_failed, "could not set up the transfer"};
            return requests;
        }
        result.bytes += requests.last->bytes;
        if (requests.last->plan != ExchangePlan::restart || requests.last->handed_over) {
            return requests;
        }
        if (!part.start_over(std::nullopt)) {
            requests.failure = FetchError{
                FetchFailure::write_failed,
                std::string("cannot empty the part file: ") + std::strerror(part.error()),
                part.error()};
            return requests;
        }
    }
    return requests;
}

// What names the finished body's version: the last response's validator,
// else, for a resumed body, the one its continuation was asked with.
std::optional<TrackValidator> validator_of(const ExchangeResult& last, const PartFile& part) {
    if (last.validator || !part.validators()) {
        return last.validator;
    }
    return validator_from_if_range(part.validators()->if_range);
}

// Records where the finished body came from, so that a later fetch of the
// same address may ask whether it changed. Best effort: where attributes
// cannot be kept, the next fetch simply downloads again.
void record_origin(const ExchangeResult& last, PartFile& part, std::string_view url,
                   const FileFetchOptions& options) {
    const std::optional<TrackValidator> validator = validator_of(last, part);
    if (validator && !last.effective_url.empty()) {
        record_track_origin(part.descriptor(), last.effective_url, url, *validator,
                            options.set_attribute);
    }
}

// The record goes on the part file before the rename, so that a track never
// carries half of one.
bool record_origin_and_commit(const ExchangeResult& last, PartFile& part, std::string_view url,
                              const FileFetchOptions& options) {
    record_origin(last, part, url, options);
    return part.commit();
}

// Moves a whole body into place, or says why not; the part file keeps what a
// later try can resume.
FileFetchResult finish(FileFetchResult result, const ExchangeResult& last, PartFile& part,
                       const std::filesystem::path& target, std::string_view url,
                       const FileFetchOptions& options) {
    result.status = last.status;
    result.total = last.total;
    result.retry_after = last.retry_after;
    result.resumed = last.resumed;
    result.received = part.size();

    std::error_code ignored;
    if (last.plan == ExchangePlan::unchanged) {
        part.discard();
        result.received = 0;
        result.ok = true;
        result.unchanged = true;
        return result;
    }
    if (last.plan == ExchangePlan::restart) {
        result = with_failure(
            result, {FetchFailure::connection_reset, "the server's range answer does not fit"});
    } else if (last.plan == ExchangePlan::refuse) {
        result = with_failure(result, last.error);
    } else if (part.size() == 0 && std::filesystem::exists(target, ignored)) {
        result = with_failure(result,
                              {FetchFailure::empty_body, "empty body: the existing file is kept"});
    } else if (!record_origin_and_commit(last, part, url, options)) {
        return with_failure(
            result, {FetchFailure::write_failed,
                     "cannot move the file into place: " + part.commit_failure(), part.error()});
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

}  // namespace

FileFetchResult fetch_to_file(std::string_view url, const std::filesystem::path& target,
                              const FileFetchOptions& options) {
    FileFetchResult result;
    if (auto refused = refused_request(url, target, options)) {
        return with_failure(result, std::move(*refused));
    }
    ensure_curl_started();
    // Beside a split download's map, only the map knows which bytes are held.
    const bool mapped = range_map_present(target);
    PartFileOpening opening =
        PartFile::open(target, mapped ? KeptBytes::by_range_map : KeptBytes::by_validators);
    if (!opening.ok) {
        return with_failure(result,
                            {opening.busy ? FetchFailure::target_busy : FetchFailure::write_failed,
                             opening.reason, opening.busy ? 0 : opening.error});
    }
    PartFile& part = *opening.file;
    const std::string address = escaped_spaces(url);
    std::optional<FileFetchResult> split;
    if (mapped) {
        split = fetch_missing_ranges(address, url, target, part, options);
    }
    // Asked only whether the file in place changed, when it is the one an
    // earlier fetch of this address saved and nobody has touched it since.
    const std::optional<std::string> condition =
        mapped ? std::nullopt : conditional_header_for(target, url);
    for (int pass = 0; !split; ++pass) {
        // A split that fell back, or a map that vouched for nothing, starts
        // over on one connection: ranges are not asked of that file again.
        FileFetchOptions plain = options;
        plain.connections_per_file = pass == 0 && !mapped ? options.connections_per_file : 1;
        Requests requests =
            run_requests(address, part, plain, pass == 0 ? condition : std::nullopt, result);
        if (requests.failure) {
            return with_failure(result, std::move(*requests.failure));
        }
        if (!requests.last->handed_over) {
            return finish(std::move(result), *requests.last, part, target, url, options);
        }
        split = fetch_rest_in_ranges(address, url, std::move(*requests.last->handed_over), target,
                                     part, plain, result);
    }
    return *split;
}

}  // namespace vx
