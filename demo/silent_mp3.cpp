#include "demo/silent_mp3.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>

namespace vx {
namespace {

// Frame sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding;
// joint stereo, original. The rest of the frame, side information included,
// is zero: no main data, so every granule decodes as silence.
constexpr std::array<unsigned char, 4> kFrameHeader = {0xFF, 0xFB, 0x90, 0x44};

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Converter open_converter(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    return Converter(cd);
}

// UTF-16LE of a code page 936 title; an undecodable byte becomes "?".
std::string title_utf16le(std::string_view title) {
    std::string out;
    const Converter converter = open_converter("UTF-16LE", "CP936");
    if (!converter) {
        for (const char c : title) {
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
            out += '\0';
        }
        return out;
    }
    std::string input(title);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::array<char, 256> buffer{};
    while (in_left > 0) {
        char* out_ptr = buffer.data();
        std::size_t out_left = buffer.size();
        const std::size_t result = iconv(converter.get(), &in, &in_left, &out_ptr, &out_left);
        out.append(buffer.data(), buffer.size() - out_left);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += "?";
            out += '\0';
            ++in;
            --in_left;
        }
    }
    return out;
}

void put_be32(std::string& out, std::size_t value, int bits_per_byte) {
    const unsigned mask = (1u << bits_per_byte) - 1;
    for (int shift = 3; shift >= 0; --shift) {
        out += static_cast<char>((value >> (shift * bits_per_byte)) & mask);
    }
}

// "演示歌手" and "演示专辑" in code page 936.
constexpr std::string_view kArtist = "\xD1\xDD\xCA\xBE\xB8\xE8\xCA\xD6";
constexpr std::string_view kAlbum = "\xD1\xDD\xCA\xBE\xD7\xA8\xBC\xAD";

Bytes id3_frame(std::string_view id, const Bytes& text) {
    Bytes frame(id);
    put_be32(frame, text.size(), 8);
    frame += std::string(2, '\0');  // frame flags
    return frame + text;
}

// Code page 936 bytes under encoding 0, which says ISO-8859-1.
Bytes cp936_frame(std::string_view id, std::string_view text) {
    return id3_frame(id, Bytes(1, '\0') + Bytes(text));
}

// `padding` zero bytes close the tag, as ID3 allows, to make a file an exact size.
Bytes id3_title_tag(std::string_view title, std::size_t padding, Mp3Tags tags) {
    Bytes frames;
    if (tags == Mp3Tags::none || tags == Mp3Tags::cp936_v1) {
        return frames;
    }
    if (tags == Mp3Tags::unicode) {
        Bytes frame_text;
        frame_text += '\x01';  // UTF-16 with a byte order mark
        frame_text += "\xFF\xFE";
        frame_text += title_utf16le(title);
        frames = id3_frame("TIT2", frame_text);
    } else {
        frames = cp936_frame("TIT2", title) +
                 cp936_frame("TPE1", tags == Mp3Tags::not_text ? "\xFF\xFF" : kArtist);
    }

    Bytes tag = "ID3";
    tag += '\x03';  // version 2.3.0
    tag += '\0';
    tag += '\0';                                // no flags
    put_be32(tag, frames.size() + padding, 7);  // sync-safe size
    tag += frames;
    tag.append(padding, '\0');
    return tag;
}

// At most `width` bytes of code page 936 text, cut between characters, then zeros.
Bytes v1_field(std::string_view text, std::size_t width) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + (static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1);
        if (next > width || next > text.size()) {
            break;
        }
        end = next;
    }
    Bytes field(text.substr(0, end));
    field.resize(width, '\0');
    return field;
}

Bytes id3v1_tag(std::string_view title, Mp3Tags tags) {
    if (tags != Mp3Tags::cp936_v1 && tags != Mp3Tags::cp936_both) {
        return {};
    }
    // The ID3v1.1 layout: title, artist, album, year, comment, zero, track, genre.
    return "TAG" + v1_field(title, 30) + v1_field(kArtist, 30) + v1_field(kAlbum, 30) + "2024" +
           v1_field("", 28) + Bytes(1, '\0') + Bytes(1, '\1') + Bytes(1, '\xFF');
}

}  // namespace

SilentMp3::SilentMp3(std::string_view title, std::size_t size, Mp3Tags tags)
    : tag_(id3_title_tag(title, 0, tags)), trailer_(id3v1_tag(title, tags)) {
    if (size == 0) {
        frames_ = kSmallFrameCount;
        return;
    }
    const std::size_t fixed = tag_.size() + trailer_.size();
    const std::size_t room = size > fixed ? size - fixed : 0;
    frames_ = std::max<std::size_t>(1, room / kFrameSize);
    if (room > frames_ * kFrameSize && !tag_.empty()) {
        tag_ = id3_title_tag(title, room - frames_ * kFrameSize, tags);
    }
}

void SilentMp3::append_range(std::size_t offset, std::size_t count, Bytes& out) const {
    if (offset >= size()) {
        return;
    }
    const std::size_t end = offset + std::min(count, size() - offset);
    std::size_t at = offset;
    if (at < tag_.size() && at < end) {
        const std::size_t n = std::min(end, tag_.size()) - at;
        out.append(tag_, at, n);
        at += n;
    }
    const std::size_t audio_end = tag_.size() + frames_ * kFrameSize;
    while (at < end && at < audio_end) {
        const std::size_t in_frame = (at - tag_.size()) % kFrameSize;
        const std::size_t n = std::min(std::min(end, audio_end) - at, kFrameSize - in_frame);
        std::size_t done = 0;
        for (; in_frame + done < kFrameHeader.size() && done < n; ++done) {
            out += static_cast<char>(kFrameHeader[in_frame + done]);
        }
        out.append(n - done, '\0');
        at += n;
    }
    if (at < end) {
        out.append(trailer_, at - audio_end, end - at);
    }
}

Bytes SilentMp3::bytes() const {
    Bytes out;
    out.reserve(size());
    append_range(0, size(), out);
    return out;
}

}  // namespace vx
