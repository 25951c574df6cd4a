#pragma once

// Whether a file's first bytes are those of audio a catalogue may serve under
// ".mp3": an ID3v2 tag (the audio is looked for after it), two MPEG audio
// frames in a row, or the signature of a RIFF/WAVE, FLAC, Ogg or MP4 file. A
// single frame sync is not enough: UTF-16 text and JPEG images carry one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// How far past the leading zero bytes (and any ID3v2 tag) the first of two
// MPEG frames is looked for.
inline constexpr std::size_t kFrameSearchBytes = 64 * 1024;

// Reads up to `length` bytes of the file from `offset`: fewer at its end,
// none past it or when the read fails.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// Reads only what the judgement needs, a bounded amount however large the
// file or its tag.
bool has_audio_signature(const ReadAt& read);

// The same for a body held whole.
bool has_audio_signature(std::string_view body);

// The file open at `fd`, read with pread (its offset is left alone).
bool file_has_audio_signature(int fd);

}  // namespace vx
