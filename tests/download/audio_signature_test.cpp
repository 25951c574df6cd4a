/*
 * Tests has_audio_signature and file_has_audio_signature against one table of bodies. Each body is
 * built fresh by a lambda and paired with the expected answer. Helper functions build ID3v2.4 tags
 * with syncsafe sizes and an optional footer, and frames with a chosen header and length. Every
 * case runs twice, once on a string and once on a memfd descriptor, so the two calls must agree.
 * The cases that are not audio probe the limits: a single frame, a second header from another
 * stream, bad header fields, and frames that appear only after kFrameSearchBytes.
 */
#include "download/audio_signature.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/mp3_body.h"
#include "text/unique_fd.h"
#include "text/write_all.h"

namespace vx {
namespace {

using namespace std::string_literals;
using test::mp3_body;

// An ID3v2.4 tag of `body_bytes` after its header, with its size syncsafe.
std::string id3_tag(std::size_t body_bytes, bool footer = false) {
    // The next byte is the flags byte, where 0x10 marks a footer.
    std::string tag = "ID3\x04\x00"s;
    tag += static_cast<char>(footer ? 0x10 : 0x00);
    // Four 7-bit groups, highest first. For example, 300 = 2 * 128 + 44 gives 00 00 02 2C, and 300
    // * 1024 gives 00 12 60 00.
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag += static_cast<char>((body_bytes >> shift) & 0x7F);
    }
    tag += std::string(body_bytes, 'P');  // a picture's bytes, say
    if (footer) {
        // The footer repeats the header with "3DI" in front, copying its four size bytes from
        // offsets 6 to 9.
        tag += "3DI\x04\x00\x10"s + tag.substr(6, 4);
    }
    return tag;
}

// A frame header and its frame's payload, of the length the header gives.
std::string frame(std::string_view header, std::size_t length) {
    // length must be at least header.size(), or the unsigned subtraction wraps.
    return std::string(header) + std::string(length - header.size(), '\x01');
}

// MPEG-2 Layer III, 64 kbit/s, 22.05 kHz: 72 * 64000 / 22050 = 208 bytes.
const std::string kMpeg2Frame = frame("\xFF\xF3\x80\x44"s, 208);
// MPEG-1 Layer II, 192 kbit/s, 48 kHz: 144 * 192000 / 48000 = 576 bytes.
const std::string kLayer2Frame = frame("\xFF\xFD\xA4\x44"s, 576);
// MPEG-1 Layer I, 128 kbit/s, 32 kHz: (12 * 128000 / 32000) * 4 = 192 bytes.
const std::string kLayer1Frame = frame("\xFF\xFF\x48\x44"s, 192);
// The same rates as mp3_body's frames but 48 kHz: another stream.
const std::string kOtherRateFrame = frame("\xFF\xFB\x94\x44"s, 384);

// body is a function, so each test run builds its own copy of the bytes.
struct Case {
    std::string_view name;
    std::function<std::string()> body;
    bool audio;
};

// Prints only the name, so gtest does not dump binary bodies.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class AudioSignatureTest : public ::testing::TestWithParam<Case> {};

TEST_P(AudioSignatureTest, JudgesTheFileStart) {
    const std::string body = GetParam().body();
    EXPECT_EQ(has_audio_signature(body), GetParam().audio);
}

// The same judgement from a descriptor, read with pread: its offset stays.
TEST_P(AudioSignatureTest, ReadsTheFileWithoutMovingItsOffset) {
    const std::string body = GetParam().body();
    UniqueFd fd(::memfd_create("body", MFD_CLOEXEC));
    ASSERT_TRUE(fd);
    ASSERT_TRUE(write_all(fd.get(), body).ok());
    EXPECT_EQ(file_has_audio_signature(fd.get()), GetParam().audio);
    // write_all left the offset at the end, and it must still be there after the check.
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), static_cast<off_t>(body.size()));
}

// Leading zeros are skipped even past the search window, but other junk is not:
// zeros_past_the_window is audio and frames_past_the_window is not. The case names become the test
// name suffixes, so each must be unique and valid.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AudioSignatureTest,
    ::testing::Values(
        // Audio.
        Case{"bare_mpeg_two_frames", [] { return mp3_body(test::kSmallestMp3Body); }, true},
        Case{"id3_then_mpeg", [] { return id3_tag(300) + mp3_body(4000); }, true},
        Case{"id3_with_a_large_picture", [] { return id3_tag(300 * 1024) + mp3_body(4000); }, true},
        Case{"id3_with_footer", [] { return id3_tag(50, true) + mp3_body(2000); }, true},
        Case{"two_tags", [] { return id3_tag(20) + id3_tag(30) + mp3_body(2000); }, true},
        Case{"leading_zeros", [] { return std::string(5000, '\0') + mp3_body(2000); }, true},
        Case{"zeros_past_the_window", [] { return std::string(200 * 1024, '\0') + mp3_body(2000); },
             true},
        Case{"frames_after_some_junk", [] { return std::string(3000, '\x07') + mp3_body(2000); },
             true},
        Case{"mpeg2_layer3", [] { return kMpeg2Frame + kMpeg2Frame; }, true},
        Case{"mpeg1_layer2", [] { return kLayer2Frame + kLayer2Frame; }, true},
        Case{"mpeg1_layer1", [] { return kLayer1Frame + kLayer1Frame; }, true},
        Case{"riff_wave", [] { return "RIFF\x24\x08\x00\x00WAVEfmt "s; }, true},
        Case{"flac", [] { return "fLaC\x00\x00\x00\x22"s; }, true},
        Case{"ogg", [] { return "OggS\x00\x02"s + std::string(20, '\0'); }, true},
        Case{"mp4_ftyp",
             [] {
                 // The literal is split because the 'f' after \x20 would otherwise be read as part
                 // of the hex escape.
                 return "\x00\x00\x00\x20"
                        "ftypM4A "s;
             },
             true},
        // Not audio.
        Case{"empty", [] { return std::string(); }, false},
        Case{"cache_page", [] { return "<!-- cache error --><html>502</html>"s; }, false},
        Case{"limiter_json", [] { return "{\"error\":\"rate limited\"}"s; }, false},
        Case{"utf16_page", [] { return "\xFF\xFE<\x00h\x00t\x00m\x00l\x00>\x00"s; }, false},
        Case{"jpeg",
             [] { return "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s + std::string(3000, '\x11'); },
             false},
        Case{"lone_sync_pair", [] { return "\x00\xFF\xE0\x00\x00"s + std::string(3000, '\x22'); },
             false},
        Case{"one_frame_only",
             [] { return mp3_body(test::kSmallestMp3Body).substr(0, 417) + "xyz"; }, false},
        Case{"second_header_of_another_stream",
             [] { return mp3_body(test::kSmallestMp3Body).substr(0, 417) + kOtherRateFrame; },
             false},
        Case{"bad_bitrate_index",
             [] { return frame("\xFF\xFB\xF0\x44"s, 417) + frame("\xFF\xFB\xF0\x44"s, 417); },
             false},
        Case{"reserved_sample_rate",
             [] { return frame("\xFF\xFB\x9C\x44"s, 417) + frame("\xFF\xFB\x9C\x44"s, 417); },
             false},
        Case{"reserved_version",
             [] { return frame("\xFF\xEB\x90\x44"s, 417) + frame("\xFF\xEB\x90\x44"s, 417); },
             false},
        Case{"frames_past_the_window",
             [] { return std::string(kFrameSearchBytes + 10, '\x07') + mp3_body(2000); }, false},
        Case{"id3_with_nothing_after", [] { return id3_tag(100); }, false},
        Case{"riff_but_not_wave",
             [] {
                 // The literal is split so that "AVI" is not taken as hex digits of the \x00
                 // escape.
                 return "RIFF\x24\x08\x00\x00"
                        "AVI LIST"s;
             },
             false},
        Case{"all_zeros", [] { return std::string(4096, '\0'); }, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
