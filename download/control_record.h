#pragma once

// What a download's control file says: the address the row asked for and the
// one the body came from, the validator the held bytes were asked with, the
// body's size when known, and which bytes of the part file are held. Written
// as a small text whose first line names the format and its version, so that
// a later run resumes only bytes it can vouch for, and asks for the rest.
// While a whole body is being finished, the record carries its marks instead
// (version 2, which no version-1 reader takes on its map's word).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/body_mark.h"
#include "download/range_map.h"

namespace vx {

// A whole, judged body whose finish steps are under way: its bytes as judged,
// and as the steps left them once they are done.
struct FinishingMarks {
    BodyMark judged;
    std::optional<BodyMark> stepped;

    friend bool operator==(const FinishingMarks&, const FinishingMarks&) = default;
};

struct ControlRecord {
    std::string asked_url;    // the row's address
    std::string reached_url;  // where the body came from, after redirects
    std::string validator;    // the If-Range value: the strong ETag (quotes and all), else the date
    std::optional<std::uint64_t> total;  // none while the server has not told it
    // Sorted, disjoint and not touching; inside the total. Without a total
    // only one range from byte 0 can be held: the body came in order.
    std::vector<ByteRange> held;
    // Set while the body is being finished: the map no longer vouches for
    // the bytes, the marks do.
    std::optional<FinishingMarks> finishing = std::nullopt;

    // The held bytes as a map, when the total is known.
    std::optional<RangeMap> map() const;
    // The bytes held from byte 0 on without a gap.
    std::uint64_t held_prefix() const noexcept;
    // One past the last byte held; 0 when none is.
    std::uint64_t held_end() const noexcept;

    friend bool operator==(const ControlRecord&, const ControlRecord&) = default;
};

// A control file is rewritten twice a second; no honest one comes near this.
inline constexpr std::size_t kMaxControlBytes = 1u << 20;

// The control file's text. Empty when a field does not fit on its line (an
// empty validator or address, a control byte): such a record is not saved.
std::string serialise_control(const ControlRecord& record);

enum class ControlError {
    none,
    too_large,     // more bytes than any control file of ours needs
    bad_format,    // not our text, another version, a cut file, a line that cannot be read
    inconsistent,  // ranges unsorted, overlapping, empty or past the total
};

struct ControlParse {
    std::optional<ControlRecord> record;
    ControlError error = ControlError::none;
};

ControlParse parse_control(std::string_view text);

}  // namespace vx
