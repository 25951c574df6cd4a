#pragma once

// Which part of a media file an answer carries, from the request's Range and
// If-Range headers. Only single ranges are served; a list of ranges, or a
// header that cannot be read, is ignored and the whole file goes out, as the
// HTTP rules allow.

#include <cstddef>
#include <string_view>

namespace vx {

struct RangeChoice {
    enum class Kind { whole, part, unsatisfiable };
    Kind kind = Kind::whole;
    std::size_t first = 0;   // for a part: its first byte
    std::size_t length = 0;  // for a part: its length, at least 1
};

struct RangeRequest {
    std::string_view range;     // the Range header's value; empty when absent
    std::string_view if_range;  // the If-Range header's value; empty when absent
};

struct FileValidators {
    std::string_view etag;           // with its quotes
    std::string_view last_modified;  // an HTTP date
};

// `size` is the whole file's length. A range whose If-Range names another
// version of the file gives the whole file.
RangeChoice choose_range(const RangeRequest& request, const FileValidators& current,
                         std::size_t size);

}  // namespace vx
