// Code page 936 tags made Unicode: what changes, what never does, and the
// same titles, artists and albums as mutagen's mid3iconv gives.

#include "app/core/tags/tag_encoding_fix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// "中文标题", "歌手", "专辑" and "备注" in code page 936.
const std::string kTitle = "\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2";
const std::string kArtist = "\xB8\xE8\xCA\xD6";
const std::string kAlbum = "\xD7\xA8\xBC\xAD";
const std::string kComment = "\xB1\xB8\xD7\xA2";

// Appends value as four bytes, most significant first, each holding `bits` bits. With 7 bits this
// is the ID3 syncsafe form, with 8 a plain big-endian size. For example, 200 with 7 bits gives 0,
// 0, 1, 72 (200 >> 7 is 1, and 200 & 127 is 72); with 8 bits it gives 0, 0, 0, 200.
void put_size(std::string& out, std::size_t value, int bits) {
    for (int shift = 3; shift >= 0; --shift) {
        out += static_cast<char>((value >> (shift * bits)) & ((1u << bits) - 1));
    }
}

// Builds a ten-byte ID3v2 frame header followed by the body: the id (which must be four characters
// for raw_frames to strip exactly ten), the body size, and two zero flag bytes. The size is
// syncsafe in v2.4 and plain in v2.3, as those versions require.
std::string frame(const std::string& id, int version, const std::string& body) {
    std::string out = id;
    put_size(out, body.size(), version == 4 ? 7 : 8);
    out += std::string(2, '\0');
    return out + body;
}

// The body of a text frame starts with its encoding byte: 0 is ISO-8859-1 by the standard (these
// tests put code page 936 bytes there), 1 is UTF-16 with a byte order mark and 3 is UTF-8 in v2.4.
std::string text_frame(const std::string& id, int version, char encoding,
                       const std::string& bytes) {
    return frame(id, version, std::string(1, encoding) + bytes);
}

// Builds the tag header: "ID3", the major version, then zero revision and flag bytes. The syncsafe
// size counts frames plus padding, so the zero padding stays inside the tag and the audio starts
// right after it.
std::string v2_tag(int version, const std::string& frames, std::size_t padding = 64) {
    std::string tag = "ID3";
    tag += static_cast<char>(version);
    tag += std::string(2, '\0');
    put_size(tag, frames.size() + padding, 7);
    return tag + frames + std::string(padding, '\0');
}

// Cuts text to width or pads it with NULs, so every field keeps its fixed place in the v1 layout.
std::string v1_field(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, '\0');
    return out;
}

// Builds the 128 bytes of an ID3v1 tag: "TAG", three 30-byte fields, a 4-byte year, an empty
// 30-byte comment and one genre byte (3 + 90 + 4 + 30 + 1).
std::string v1_tag(const std::string& title, const std::string& artist, const std::string& album) {
    return "TAG" + v1_field(title, 30) + v1_field(artist, 30) + v1_field(album, 30) + "2001" +
           v1_field("", 30) + std::string(1, '\xFF');
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Opens the file read-write and hands the descriptor to the fix, which works on the descriptor
// alone. UniqueFd closes it when the call returns.
TagFixOutcome fix_file(const fs::path& path, std::string_view title) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    return fix_tag_encoding(fd.get(), title);
}

// What TagLib reads back after a fix. version stays 0 when there is no v2 tag.
struct Read {
    std::string title, artist, album;
    bool v1 = false;
    bool v2 = false;
    unsigned version = 0;
};

// Properties are not read (false), since only tags are compared. to8Bit(true) gives UTF-8, so
// results compare directly with the UTF-8 literals in the cases.
Read read_tags(const fs::path& path) {
    TagLib::MPEG::File file(path.c_str(), false);
    Read read;
    read.title = file.tag()->title().to8Bit(true);
    read.artist = file.tag()->artist().to8Bit(true);
    read.album = file.tag()->album().to8Bit(true);
    read.v1 = file.hasID3v1Tag();
    read.v2 = file.hasID3v2Tag();
    read.version = read.v2 ? file.ID3v2Tag()->header()->majorVersion() : 0;
    return read;
}

// The bytes of every v2 frame of one id, encoding byte first.
std::vector<std::string> raw_frames(const fs::path& path, const char* id) {
    TagLib::MPEG::File file(path.c_str(), false);
    std::vector<std::string> frames;
    if (file.hasID3v2Tag()) {
        for (const auto* f : file.ID3v2Tag()->frameListMap()[id]) {
            const TagLib::ByteVector rendered = f->render();
            // render() returns the ten-byte frame header plus the body. Dropping the header leaves
            // the encoding byte first, as the comparisons in
            // V23TextIsWrittenAsUtf16AndOtherFramesAreKept expect.
            frames.emplace_back(rendered.data() + 10, rendered.size() - 10);
        }
    }
    return frames;
}

// The same audio bytes serve every case, so each test can find them unchanged at the end of the
// fixed file.
const std::string kAudio = test::mp3_body(test::kMp3FrameBytes * 6 + 100, 7);

// compare_with_mid3iconv is off where the expected result does not come from the file's own tags,
// as when the title is taken from the row's name.
struct Case {
    const char* what;
    std::string file;
    Read expected;
    bool compare_with_mid3iconv;
};

class TagEncodingFix : public ::testing::TestWithParam<Case> {
  protected:
    testing::TempFolder folder;
};

TEST_P(TagEncodingFix, MakesTheTagsUnicodeAndKeepsTheAudio) {
    const Case& c = GetParam();
    const fs::path ours = folder.path() / "ours.mp3";
    write_file(ours, c.file);
    // "行名" stands for the row's name. It becomes the title only when the file has no title of its
    // own, as the no-tag case shows.
    const TagFixOutcome outcome = fix_file(ours, "行名");
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.left);
    EXPECT_FALSE(outcome.write_failed);

    const Read got = read_tags(ours);
    EXPECT_EQ(got.title, c.expected.title);
    EXPECT_EQ(got.artist, c.expected.artist);
    EXPECT_EQ(got.album, c.expected.album);
    EXPECT_FALSE(got.v1);
    EXPECT_EQ(got.version, c.expected.version);

    // The audio is the same bytes, and it ends the file.
    const std::string after = read_file(ours);
    ASSERT_GE(after.size(), kAudio.size());
    EXPECT_EQ(after.substr(after.size() - kAudio.size()), kAudio);
    // Tag, audio, nothing more than TagLib's padding.
    TagLib::MPEG::File file(ours.c_str(), false);
    // The first audio frame may sit no further than the rendered tag plus 1024 bytes from the
    // start. This bounds any gap between tag and audio to padding.
    EXPECT_LE(static_cast<std::size_t>(file.firstFrameOffset()),
              file.ID3v2Tag()->render().size() + 1024);

    // A second pass has nothing to do.
    const TagFixOutcome again = fix_file(ours, "行名");
    EXPECT_FALSE(again.changed);
    EXPECT_FALSE(again.left);
    EXPECT_EQ(read_file(ours), after);

    if (c.compare_with_mid3iconv) {
        const fs::path theirs = folder.path() / "theirs.mp3";
        write_file(theirs, c.file);
        // VX_MID3ICONV comes from the build. The copy gets converted from GBK with its v1 tag
        // removed, all output is discarded, and a nonzero exit status fails the test before any
        // comparison.
        const std::string command = std::string(VX_MID3ICONV) + " -q -e GBK --remove-v1 '" +
                                    theirs.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const Read reference = read_tags(theirs);
        EXPECT_EQ(got.title, reference.title);
        EXPECT_EQ(got.artist, reference.artist);
        EXPECT_EQ(got.album, reference.album);
    }
}

// All three fields come out in Unicode, the v1 tag is gone and the v2 tag is version 3.
const Read kAllThree{"中文标题", "歌手", "专辑", false, true, 3};

INSTANTIATE_TEST_SUITE_P(
    Tags, TagEncodingFix,
    ::testing::Values(
        Case{"v2.3 frames in code page 936",
             v2_tag(3, text_frame("TIT2", 3, '\0', kTitle) + text_frame("TPE1", 3, '\0', kArtist) +
                           text_frame("TALB", 3, '\0', kAlbum) +
                           text_frame("TYER", 3, '\0', "2001") +
                           frame("COMM", 3, std::string("\0chi", 4) + '\0' + kComment)) +
                 kAudio,
             kAllThree, true},
        Case{"an ID3v1 tag only", kAudio + v1_tag(kTitle, kArtist, kAlbum), kAllThree, true},
        Case{"both: v2 keeps what it has, v1 gives the rest",
             v2_tag(3, text_frame("TIT2", 3, '\0', kTitle)) + kAudio +
                 v1_tag("\xBE\xC9\xB1\xEA\xCC\xE2", kArtist, kAlbum),
             kAllThree, true},
        Case{"v2.4 stays v2.4, its UTF-8 frames untouched",
             v2_tag(4, text_frame("TIT2", 4, '\0', kTitle) + text_frame("TPE1", 4, '\3', "歌手") +
                           text_frame("TALB", 4, '\0', kAlbum)) +
                 kAudio,
             Read{"中文标题", "歌手", "专辑", false, true, 4}, true},
        Case{"no tag: the row's name is the title", kAudio, Read{"行名", "", "", false, true, 3},
             false}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(TagEncodingFixFrames, V23TextIsWrittenAsUtf16AndOtherFramesAreKept) {
    testing::TempFolder folder;
    const fs::path path = folder.path() / "a.mp3";
    // The literal holds a NUL, so its length of 12 is given explicitly; without it the string
    // would end at "owner".
    const std::string private_frame = frame("PRIV", 3, std::string("owner\0data\x81\x82", 12));
    write_file(path, v2_tag(3, text_frame("TIT2", 3, '\0', kTitle) +
                                   text_frame("TPE1", 3, '\1', "\xFF\xFE\x4C\x6B") +
                                   text_frame("TCOM", 3, '\0', "plain") + private_frame) +
                         kAudio);
    // TIT2 holds code page 936 and must be rewritten. TPE1 is already UTF-16, TCOM is ASCII, and
    // PRIV is not a text frame, so all three must come back exactly as written.
    ASSERT_TRUE(fix_file(path, "x").changed);
    const auto titles = raw_frames(path, "TIT2");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0][0], '\1');  // UTF-16 with a byte order mark
    EXPECT_EQ(raw_frames(path, "TPE1"),
              std::vector<std::string>{std::string("\1\xFF\xFE\x4C\x6B", 5)});
    EXPECT_EQ(raw_frames(path, "TCOM"), std::vector<std::string>{std::string("\0plain", 6)});
    EXPECT_EQ(raw_frames(path, "PRIV").size(), 1u);
}

// left is what the fix reports as its reason for changing nothing. std::nullopt means there was
// nothing to change and nothing to report.
struct Left {
    const char* what;
    std::string file;
    std::optional<TagsLeft> left;
};

class TagsLeftAlone : public ::testing::TestWithParam<Left> {};

// Each case must leave the file identical byte for byte, whatever reason it reports.
TEST_P(TagsLeftAlone, StaysByteForByte) {
    testing::TempFolder folder;
    const fs::path path = folder.path() / "a.mp3";
    write_file(path, GetParam().file);
    const TagFixOutcome outcome = fix_file(path, "行名");
    EXPECT_FALSE(outcome.changed);
    EXPECT_FALSE(outcome.write_failed);
    EXPECT_EQ(outcome.left, GetParam().left);
    EXPECT_EQ(read_file(path), GetParam().file);
}

// 3000 bytes of 'x' hold no audio, so the tag is unreadable. One frame that is not valid code page
// 936 leaves even the valid TIT2 untouched. ASCII and UTF-16 alone need no change, so nothing is
// reported.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagsLeftAlone,
    ::testing::Values(Left{"no audio after the tag",
                           v2_tag(3, text_frame("TIT2", 3, '\0', kTitle)) + std::string(3000, 'x'),
                           TagsLeft::unreadable},
                      Left{"not code page 936 in one frame",
                           v2_tag(3, text_frame("TIT2", 3, '\0', kTitle) +
                                         text_frame("TPE1", 3, '\0', "\x81\x20\xFF")) +
                               kAudio,
                           TagsLeft::not_cp936},
                      Left{"not code page 936 in the v1 tag", kAudio + v1_tag("\xFF\xFF", "a", "b"),
                           TagsLeft::not_cp936},
                      Left{"ASCII and Unicode only",
                           v2_tag(3, text_frame("TIT2", 3, '\0', "Plain") +
                                         text_frame("TPE1", 3, '\1', "\xFF\xFE\x4C\x6B")) +
                               kAudio,
                           std::nullopt}),
    [](const ::testing::TestParamInfo<Left>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vx
