#pragma once

// Small valid MP3 files: an ID3v2.3 tag that carries the track's title, so
// that every file differs, then silent MPEG-1 Layer III frames. A file is
// described by its tag and frame count and can be produced piece by piece, so
// that large files are streamed rather than held.

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace vx {

// How a file's tags are written. `unicode` is the plain demo's; the others are
// what many catalogues serve: code page 936 bytes marked as ISO-8859-1 in an
// ID3v2.3 tag, in an ID3v1 tag at the end, in both, or no tag at all; and a
// tag whose artist is bytes that no code page reads, which is left alone.
enum class Mp3Tags { unicode, cp936_v2, cp936_v1, none, cp936_both, not_text };

class SilentMp3 {
  public:
    // 128 kbit/s at 44.1 kHz without padding: 144 * 128000 / 44100 bytes.
    static constexpr std::size_t kFrameSize = 417;
    static constexpr std::size_t kSmallFrameCount = 2;

    // `title` is code page 936 text. `size` 0 gives a small file; otherwise
    // the file is exactly that size: whole frames, and what is left over as
    // padding inside the tag. A size below the tag and one frame gives one frame.
    SilentMp3(std::string_view title, std::size_t size, Mp3Tags tags = Mp3Tags::unicode);

    std::size_t size() const noexcept {
        return tag_.size() + frames_ * kFrameSize + trailer_.size();
    }
    // Appends bytes [offset, offset + count) of the file to `out`, cut at its end.
    void append_range(std::size_t offset, std::size_t count, Bytes& out) const;
    Bytes bytes() const;

  private:
    Bytes tag_;
    std::size_t frames_ = 0;
    Bytes trailer_;  // an ID3v1 tag, or nothing
};

}  // namespace vx
