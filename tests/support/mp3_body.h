#pragma once

// Bodies a download takes for audio: MPEG-1 Layer III frames back to back,
// each a valid header and then payload bytes that differ with `seed`, so that
// two bodies of one size are told apart. The last frame may be cut short.

#include <cstddef>
#include <string>

namespace vx::test {

// 128 kbit/s at 44.1 kHz, no padding: 417 bytes a frame.
inline constexpr std::size_t kMp3FrameBytes = 417;
// The least a body needs to carry two frame headers.
inline constexpr std::size_t kSmallestMp3Body = kMp3FrameBytes + 4;

// `size` bytes (at least kSmallestMp3Body, so that a second header follows the first).
inline std::string mp3_body(std::size_t size, unsigned seed = 0) {
    const std::size_t length = size < kSmallestMp3Body ? kSmallestMp3Body : size;
    std::string body(length, '\0');
    unsigned state = seed * 2654435761u + 12345u;
    for (std::size_t at = 0; at < length; ++at) {
        const std::size_t in_frame = at % kMp3FrameBytes;
        static constexpr unsigned char kHeader[] = {0xFF, 0xFB, 0x90, 0x44};
        if (in_frame < sizeof kHeader) {
            body[at] = static_cast<char>(kHeader[in_frame]);
        } else if (in_frame == sizeof kHeader) {
            body[at] = '\0';  // binary from its first frame on, whatever the seed
        } else {
            state = state * 1103515245u + 12345u;
            body[at] = static_cast<char>(state >> 16);
        }
    }
    return body;
}

}  // namespace vx::test
