#pragma once

// The plain file fetch: one HTTP/1.0 GET whose body streams into the target's
// hidden part file, moved over the target only when the whole body arrived
// with a 2xx status and is the track, not a page or a piece of it. A failure
// never touches the target; the bytes received stay in the part file, and the
// next fetch of the same target asks only for the rest (Range with If-Range)
// when the server gave a validator. A finished file records where it came
// from, so that a later fetch of the same address asks only whether it
// changed, and moves no body when it did not.

#include <filesystem>
#include <string_view>

#include "download/fetch_result.h"
#include "http/transfer_control.h"

namespace vx {

FileFetchResult fetch_to_file(std::string_view url, const std::filesystem::path& target,
                              const FileFetchOptions& options = {});

inline FileFetchResult fetch_to_file(std::string_view url, const std::filesystem::path& target,
                                     const TransferControl* control) {
    FileFetchOptions options;
    options.control = control;
    return fetch_to_file(url, target, options);
}

}  // namespace vx
