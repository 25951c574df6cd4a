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

FileFetchResult failure(FileFetchResult result, FetchFailure why, std::string reason) {
    result.ok = false;
    result.failure = why;
    result.reason = std::move(reason);
    return result;
}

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
                      FileFetchResult& result) {
    Requests requests;
    for (int request = 0; request < 2; ++request) {
        const std::uint64_t offset = part.validators() ? part.size() : 0;
        requests.last = run_exchange(address, part, options, offset, options.connections_per_file);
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
            requests.failure =
                FetchError{FetchFailure::write_failed, std::string("cannot empty the part file: ") +
                                                           std::strerror(part.error())};
            return requests;
        }
    }
    return requests;
}

// Moves a whole body into place, or says why not; the part file keeps what a
// later try can resume.
FileFetchResult finish(FileFetchResult result, const ExchangeResult& last, PartFile& part,
                       const std::filesystem::path& target) {
    result.status = last.status;
    result.total = last.total;
    result.retry_after = last.retry_after;
    result.resumed = last.resumed;
    result.received = part.size();

    std::error_code ignored;
    if (last.plan == ExchangePlan::restart) {
        result = failure(result, FetchFailure::connection_reset,
                         "the server's range answer does not fit");
    } else if (last.plan == ExchangePlan::refuse) {
        result = failure(result, last.failure, last.reason);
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
    if (auto refused = refused_request(url, target, options)) {
        return failure(result, refused->failure, std::move(refused->reason));
    }
    ensure_curl_started();
    // Beside a split download's map, only the map knows which bytes are held.
    const bool mapped = range_map_present(target);
    PartFileOpening opening =
        PartFile::open(target, mapped ? KeptBytes::by_range_map : KeptBytes::by_validators);
    if (!opening.ok) {
        return failure(result,
                       opening.busy ? FetchFailure::target_busy : FetchFailure::write_failed,
                       opening.reason);
    }
    PartFile& part = *opening.file;
    const std::string address = escaped_spaces(url);
    std::optional<FileFetchResult> split;
    if (mapped) {
        split = fetch_missing_ranges(address, target, part, options);
    }
    for (int pass = 0; !split; ++pass) {
        // A split that fell back starts over on one connection.
        FileFetchOptions plain = options;
        plain.connections_per_file = pass == 0 ? options.connections_per_file : 1;
        Requests requests = run_requests(address, part, plain, result);
        if (requests.failure) {
            return failure(result, requests.failure->failure, std::move(requests.failure->reason));
        }
        if (!requests.last->handed_over) {
            return finish(std::move(result), *requests.last, part, target);
        }
        split = fetch_rest_in_ranges(address, std::move(*requests.last->handed_over), target, part,
                                     plain, result);
    }
    return *split;
}

}  // namespace vx
