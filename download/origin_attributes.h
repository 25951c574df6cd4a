#pragma once

// Where a finished track came from, kept in extended attributes of the file
// itself, so that a later download of the same row can ask the server whether
// the track changed and move no byte when it did not. Nothing is written
// beside the track. Any attribute error counts as "no attributes": the track
// is then downloaded as if it were new.
//
// The attributes: "user.xdg.origin.url", the address the body finally came
// from (the freedesktop name that wget's and curl's --xattr write), and
// "user.vellumix.url" (the row's address as asked), "user.vellumix.etag" or
// "user.vellumix.last-modified", "user.vellumix.size" and
// "user.vellumix.mtime" ("seconds.nanoseconds").

#include <sys/xattr.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class ValidatorKind { etag, last_modified };

struct TrackValidator {
    ValidatorKind kind = ValidatorKind::etag;
    std::string value;

    bool operator==(const TrackValidator&) const = default;
};

// A strong ETag, else Last-Modified; none when neither is usable in a header
// line (weak, empty, overlong, with bytes a header cannot hold).
std::optional<TrackValidator> track_validator(std::optional<std::string_view> etag,
                                              std::optional<std::string_view> last_modified);

// The validator a resume asked with (an If-Range value: a strong ETag in
// quotes, else a date), for a body whose last answer named none itself.
std::optional<TrackValidator> validator_from_if_range(std::string_view if_range);

struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator==(const FileTime&) const = default;
};

struct TrackOrigin {
    std::string origin_url;  // after redirects
    std::string asked_url;   // the row's address
    TrackValidator validator;
    std::uint64_t size = 0;
    FileTime mtime;

    bool operator==(const TrackOrigin&) const = default;
};

// The attribute setter, fsetxattr's shape; tests put in one that refuses.
using SetAttribute = int (*)(int fd, const char* name, const void* value, std::size_t size,
                             int flags);

// Records on the finished body in `fd` (the part file, before its rename)
// where it came from, with its size and mtime as they are now. All or none:
// when one attribute cannot be set, those already set are removed again.
// 0, or the errno of the step that failed.
int record_track_origin(int fd, std::string_view origin_url, std::string_view asked_url,
                        const TrackValidator& validator, SetAttribute set = ::fsetxattr);

// Removes the whole record from `fd`, as far as it can: a file that did not
// end up as the track keeps none of it.
void remove_track_origin(int fd);

// What `fd` records; none when any attribute is missing, damaged or unreadable.
std::optional<TrackOrigin> read_track_origin(int fd);

// The header line ("If-None-Match: ..." or "If-Modified-Since: ...") with
// which the row at `row_url` may ask for the track it last saved, given the
// file's size and mtime now: only when they and the address match the record.
std::optional<std::string> conditional_header(const TrackOrigin& stored, std::uint64_t size,
                                              const FileTime& mtime, std::string_view row_url);

// The same for the track file at `track`, read without following a link; none
// when it is missing, carries no usable record, or is not the user's alone:
// owned by the user, one link, not writable by others, and group-writable
// only when its group is the user's private group.
std::optional<std::string> conditional_header_for(const std::filesystem::path& track,
                                                  std::string_view row_url);

}  // namespace vx
