#pragma once

// Whether a response carries the track that was asked for, judged from its
// status, its Content-Range and Content-Type and the first bytes of its body
// before any of it is written, so that an error page or a piece of the file
// never replaces a good track or the bytes kept for a resume. A body or range
// that starts the file is text or binary as the WHATWG MIME Sniffing
// standard's rule says, and text is never a track, whatever its label says;
// whether the file begins with audio is judged once it is whole
// (audio_signature.h), as the first step of its finish.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// How many leading bytes of a body the check looks at: the caller holds back
// this many (or the whole body, when shorter) before it writes any.
inline constexpr std::size_t kBodyLookBytes = 512;

// The Range a request carried: "bytes=first-" or "bytes=first-last".
struct AskedRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;
    std::optional<std::uint64_t> total;  // the whole body's size known from before, if any
};

struct ResponseHead {
    long status = 0;  // a 2xx status; other statuses fail before this check
    std::optional<std::string_view> content_range;
    std::optional<std::string_view> content_type;
};

enum class BodyVerdict {
    track,           // the asked-for track (or the asked-for piece of it)
    incomplete,      // a 206 that is not the whole body: worth another try
    web_page,        // an HTML or text page where a track was expected
    not_audio,       // the start of the file is text under a binary label
    range_mismatch,  // a 206 to a Range that is not the piece asked for
};

struct BodyCheck {
    BodyVerdict verdict = BodyVerdict::track;
    // Where the body's first byte belongs in the file, and the whole file's
    // size when the response says (a 206 from its Content-Range).
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> total;

    bool transient() const {
        return verdict == BodyVerdict::incomplete || verdict == BodyVerdict::not_audio;
    }
};

// Text by the WHATWG rule: a byte-order mark, or no binary byte (0x00-0x08,
// 0x0B, 0x0E-0x1A, 0x1C-0x1F) among the first kBodyLookBytes bytes.
bool looks_like_text(std::string_view first_bytes);

// `first_bytes`: the body's first kBodyLookBytes bytes, or all of a shorter
// body, wherever in the file it starts.
BodyCheck check_body(const std::optional<AskedRange>& asked, const ResponseHead& head,
                     std::string_view first_bytes);

}  // namespace vx
