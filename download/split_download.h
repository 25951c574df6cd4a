#pragma once

// A file fetch on several connections: when to split, and the split itself,
// between the plain fetch's part file and the range driver. A file is split
// only when its first response shows that the server serves byte ranges of
// it, with a validator to ask If-Range by, and it is large enough; any doubt
// keeps it on one connection. Once split, its range map beside the part file
// decides which bytes are held, in this run and any later one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/fetch_result.h"
#include "download/part_file.h"
#include "download/segmented_transfer.h"

namespace vx {

// Below this, one connection is as good as several.
inline constexpr std::uint64_t kMinSplitBytes = 4u << 20;

// What the first response of a fetch showed.
struct SplitFacts {
    long status = 0;
    std::uint64_t asked_from = 0;  // where its Range began; 0: none was sent
    bool accepts_ranges = false;   // "Accept-Ranges: bytes"
    std::optional<std::uint64_t> total;
    // What a range request may send as If-Range: the strong ETag, else the
    // Last-Modified date (for a 206, what this request sent).
    std::optional<std::string> validator;
    // A 206 to a first request for the file's first piece (under a speed
    // limit): the rest is asked in ranges whatever the file's size.
    bool first_piece = false;
};

// The validator to split by, when the file may be split on `connections`
// connections: "Accept-Ranges: bytes" on a 200 to a plain request, or a 206
// to a range request; a validator; at least kMinSplitBytes.
std::optional<std::string> split_validator(const SplitFacts& facts, std::size_t connections);

// A fetch's first GET, handed over as it runs because its file is split.
struct HandedOver {
    FirstResponse first;
    std::string validator;
    std::uint64_t total = 0;
};

// The rest of a file whose first GET was handed over: the part file holds its
// first `first.position` bytes. None when the server turned out not to serve
// ranges as asked: the part file is then empty again, and the caller fetches
// on one connection. `so_far` carries the first GET's own figures. The other
// ranges are asked of the address the first GET reached after redirects;
// `asked_url` is the row's own, recorded on the finished file.
std::optional<FileFetchResult> fetch_rest_in_ranges(const std::string& address,
                                                    std::string_view asked_url, HandedOver handed,
                                                    const std::filesystem::path& target,
                                                    PartFile& part, const FileFetchOptions& options,
                                                    FileFetchResult so_far);

// The missing ranges of a file whose part file a range map vouches for, on as
// many connections as the options allow (one asks for the gaps one after the
// other). None when the map is not usable or the file changed: the part file
// is then empty again, and the caller starts over on one connection.
std::optional<FileFetchResult> fetch_missing_ranges(const std::string& address,
                                                    std::string_view asked_url,
                                                    const std::filesystem::path& target,
                                                    PartFile& part,
                                                    const FileFetchOptions& options);

}  // namespace vx
