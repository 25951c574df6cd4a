#include "download/audio_signature.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

namespace vx {
namespace {

// The most bytes one MPEG frame takes (Layer II at 160 kbit/s and 8 kHz),
// rounded up, plus the next header.
constexpr std::size_t kLongestFrame = 4096;
// Tags one after the other beyond this many are not audio.
constexpr int kMostTags = 4;
// Leading zero bytes are skipped up to this many windows (about a MiB): a file
// of nothing but zeros is not read to its end.
constexpr int kMostZeroWindows = 16;
constexpr std::size_t kId3HeaderBytes = 10;

unsigned byte_at(std::string_view bytes, std::size_t index) {
    return static_cast<unsigned char>(bytes[index]);
}

bool container_signature(std::string_view start) {
    return (start.starts_with("RIFF") && start.size() >= 12 && start.substr(8, 4) == "WAVE") ||
           start.starts_with("fLaC") || start.starts_with("OggS") ||
           (start.size() >= 8 && start.substr(4, 4) == "ftyp");
}

// The size of the ID3v2 tag at the start of `bytes`, header and footer
// included; none when there is no valid tag header there.
std::optional<std::uint64_t> id3_tag_size(std::string_view bytes) {
    if (bytes.size() < kId3HeaderBytes || !bytes.starts_with("ID3") || byte_at(bytes, 3) == 0xFF ||
        byte_at(bytes, 4) == 0xFF) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    for (std::size_t index = 6; index < kId3HeaderBytes; ++index) {
        const unsigned digit = byte_at(bytes, index);
        if (digit >= 0x80) {  // a syncsafe size holds seven bits a byte
            return std::nullopt;
        }
        size = (size << 7) | digit;
    }
    constexpr unsigned kFooterFlag = 0x10;
    const bool footer = (byte_at(bytes, 5) & kFooterFlag) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}

struct FrameHeader {
    unsigned version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    unsigned layer = 0;    // 3: Layer I, 2: Layer II, 1: Layer III
    unsigned sample_rate_index = 0;
    std::size_t length = 0;  // the whole frame, header included
};

constexpr std::array<std::array<unsigned, 15>, 5> kBitrates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 Layer II, III
}};
constexpr std::array<unsigned, 3> kMpeg1Rates = {44100, 48000, 32000};

// A valid MPEG audio frame header at `at`: version and layer not reserved,
// bitrate index 1-14, sample-rate index not 3.
std::optional<FrameHeader> frame_header(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size() || byte_at(bytes, at) != 0xFF ||
        (byte_at(bytes, at + 1) & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    FrameHeader header;
    header.version = (byte_at(bytes, at + 1) >> 3) & 3;
    header.layer = (byte_at(bytes, at + 1) >> 1) & 3;
    const unsigned bitrate_index = byte_at(bytes, at + 2) >> 4;
    header.sample_rate_index = (byte_at(bytes, at + 2) >> 2) & 3;
    const unsigned padding = (byte_at(bytes, at + 2) >> 1) & 1;
    if (header.version == 1 || header.layer == 0 || bitrate_index == 0 || bitrate_index == 15 ||
        header.sample_rate_index == 3) {
        return std::nullopt;
    }
    const bool mpeg1 = header.version == 3;
    const std::size_t table = mpeg1 ? 3 - header.layer : (header.layer == 3 ? 3 : 4);
    const std::uint64_t bitrate = kBitrates[table][bitrate_index] * 1000ull;
    const unsigned shift = mpeg1 ? 0 : (header.version == 2 ? 1 : 2);
    const std::uint64_t rate = kMpeg1Rates[header.sample_rate_index] >> shift;
    if (header.layer == 3) {
        header.length = static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    } else {
        const std::uint64_t factor = header.layer == 1 && !mpeg1 ? 72 : 144;
        header.length = static_cast<std::size_t>(factor * bitrate / rate + padding);
    }
    return header;
}

// A frame at `at` followed, at its length, by a header of the same stream.
bool two_frames_at(std::string_view bytes, std::size_t at) {
    const auto first = frame_header(bytes, at);
    if (!first) {
        return false;
    }
    const auto second = frame_header(bytes, at + first->length);
    return second && second->version == first->version && second->layer == first->layer &&
           second->sample_rate_index == first->sample_rate_index;
}

bool mpeg_frames(std::string_view window) {
    const std::size_t start = window.find_first_not_of('\0');
    if (start == std::string_view::npos) {
        return false;
    }
    const std::size_t end = std::min(window.size(), start + kFrameSearchBytes);
    for (std::size_t at = window.find('\xFF', start); at < end; at = window.find('\xFF', at + 1)) {
        if (two_frames_at(window, at)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool has_audio_signature(const ReadAt& read) {
    if (container_signature(read(0, 12))) {
        return true;
    }
    std::uint64_t offset = 0;
    for (int tag = 0; tag < kMostTags; ++tag) {
        const auto size = id3_tag_size(read(offset, kId3HeaderBytes));
        if (!size) {
            break;
        }
        offset += *size;
    }
    // Zero bytes may stand before the first frame; a run of them as long as
    // the window leaves nothing to look at.
    std::string window = read(offset, kFrameSearchBytes + kLongestFrame);
    std::size_t start = window.find_first_not_of('\0');
    for (int skipped = 0; start == std::string::npos && skipped < kMostZeroWindows &&
                          window.size() == kFrameSearchBytes + kLongestFrame;
         ++skipped) {
        offset += window.size();
        window = read(offset, kFrameSearchBytes + kLongestFrame);
        start = window.find_first_not_of('\0');
    }
    if (start == std::string::npos) {
        return false;
    }
    if (start > 0) {
        window = read(offset + start, kFrameSearchBytes + kLongestFrame);
    }
    return mpeg_frames(window);
}

bool has_audio_signature(std::string_view body) {
    return has_audio_signature([body](std::uint64_t offset, std::size_t length) {
        return offset >= body.size() ? std::string() : std::string(body.substr(offset, length));
    });
}

bool file_has_audio_signature(int fd) {
    return has_audio_signature([fd](std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        std::size_t got = 0;
        while (got < length) {
            const ssize_t read =
                ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        bytes.resize(got);
        return bytes;
    });
}

}  // namespace vx
