/*
 * Checks SilentMp3, which builds an MP3 of silent frames behind a title tag and can hand out any
 * byte range of it. The tests parse the tag header and its size themselves and walk the file frame
 * by frame. They rebuild the file from pieces of several sizes through append_range and check
 * where each Mp3Tags style puts its tags. In every case bytes() must match size(), and the pieces
 * joined must equal bytes().
 */
#include "demo/silent_mp3.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// 霓虹心跳
constexpr const char* kTitle = "DJ \xC4\xDE\xBA\xE7\xD0\xC4\xCC\xF8";

// Bytes 6 to 9 hold 7 bits each, highest first. For example, 00 00 02 01 gives (2 << 7) | 1 = 257,
// so the tag ends at byte 267. The file must hold at least ten bytes.
std::size_t tag_size(const Bytes& file) {
    // Ten header bytes, then a sync-safe size.
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        size = (size << 7) | (static_cast<unsigned char>(file[static_cast<std::size_t>(i)]) & 0x7F);
    }
    return 10 + size;
}

TEST(SilentMp3, TagCarriesTheTitleThenWholeSilentFrames) {
    // Sizes with and without a remainder after whole frames, and one too small for a frame.
    for (const std::size_t asked : {std::size_t{0}, std::size_t{5000}, std::size_t{1024 * 1024},
                                    std::size_t{2 * 1024 * 1024}, std::size_t{100}}) {
        // The sizes asked for are 0, 5000, 1 MiB, 2 MiB and 100.
        const SilentMp3 mp3(kTitle, asked);
        const Bytes file = mp3.bytes();
        ASSERT_EQ(file.size(), mp3.size());
        ASSERT_EQ(file.substr(0, 4), std::string("ID3\x03", 4));
        const std::size_t tag = tag_size(file);
        // The tag must be shorter than the file, so at least one frame follows it.
        ASSERT_LT(tag, file.size());
        // TIT2 in UTF-16LE with a byte order mark: 霓 is U+9713.
        EXPECT_EQ(file.substr(10, 4), "TIT2");
        // The explicit length of 10 keeps the NUL bytes inside the pattern.
        EXPECT_NE(file.substr(0, tag).find(std::string("\xFF\xFE"
                                                       "D\0J\0 \0\x13\x97",
                                                       10)),
                  std::string::npos);

        // Only whole frames follow the tag, with no trailing remainder.
        ASSERT_EQ((file.size() - tag) % SilentMp3::kFrameSize, 0u);
        for (std::size_t at = tag; at < file.size(); at += SilentMp3::kFrameSize) {
            ASSERT_EQ(file.substr(at, 4), "\xFF\xFB\x90\x44") << at;
            const std::size_t next = at + SilentMp3::kFrameSize;
            // A frame is its four header bytes followed by zeros. The first nonzero byte after the
            // header must be the start of the next frame, or there must be none before the end of
            // the file.
            const std::size_t nonzero = file.find_first_not_of('\0', at + 4);
            ASSERT_EQ(nonzero == std::string::npos ? file.size() : nonzero, next) << at;
        }
        // Since only whole frames follow the tag, an exact size means the tag's length takes up
        // any remainder. A size of 100 is too small and yields the tag plus one frame, and a size
        // of 0 is not checked.
        if (asked >= tag + SilentMp3::kFrameSize) {
            EXPECT_EQ(file.size(), asked);
        } else if (asked > 0) {
            EXPECT_EQ(file.size(), tag + SilentMp3::kFrameSize);
        }
    }
}

TEST(SilentMp3, PiecesJoinToTheWholeFile) {
    const SilentMp3 mp3(kTitle, 20000);
    const Bytes whole = mp3.bytes();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{417},
                                    std::size_t{1000}, std::size_t{65536}}) {
        Bytes joined;
        // The last piece may run past the end of the file.
        for (std::size_t at = 0; at < mp3.size(); at += piece) {
            mp3.append_range(at, piece, joined);
        }
        EXPECT_TRUE(joined == whole) << piece;
    }
    Bytes past_end;
    // A range that starts two bytes before the end adds just those two bytes, and a range that
    // starts past the end adds nothing.
    mp3.append_range(mp3.size() - 2, 100, past_end);
    mp3.append_range(mp3.size() + 5, 100, past_end);
    EXPECT_EQ(past_end, whole.substr(whole.size() - 2));
}

TEST(SilentMp3, DifferentTitlesGiveDifferentFiles) {
    EXPECT_NE(SilentMp3("a", 0).bytes(), SilentMp3("b", 0).bytes());
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The code page 936 styles: where the tags go, the title's bytes as they
// are, and pieces that still join to the whole file with its ID3v1 tag.
TEST(SilentMp3, Cp936TagsSitWhereEachStyleSays) {
    // Whether each style is expected to write an ID3v2 tag at the front and an ID3v1 tag at the
    // end.
    struct Style {
        Mp3Tags tags;
        bool v2;
        bool v1;
    };
    for (const Style style :
         {Style{Mp3Tags::cp936_v2, true, false}, Style{Mp3Tags::cp936_v1, false, true},
          Style{Mp3Tags::none, false, false}, Style{Mp3Tags::cp936_both, true, true},
          Style{Mp3Tags::not_text, true, false}}) {
        for (const std::size_t asked : {std::size_t{0}, std::size_t{20000}}) {
            const SilentMp3 mp3(kTitle, asked, style.tags);
            const Bytes file = mp3.bytes();
            ASSERT_EQ(file.size(), mp3.size());
            EXPECT_EQ(file.starts_with("ID3\x03"), style.v2);
            // With no ID3v2 tag, the file starts directly with a frame header.
            EXPECT_EQ(file.starts_with("\xFF\xFB\x90\x44"), !style.v2);
            // An ID3v1 tag is the file's last 128 bytes and starts with TAG.
            const bool v1 = file.size() >= 128 && file.substr(file.size() - 128, 3) == "TAG";
            EXPECT_EQ(v1, style.v1);
            if (style.v2) {
                // Encoding 0, then the title's own bytes.
                const std::string title(kTitle);
                std::string frame = "TIT2";
                // The size byte counts the encoding byte plus the title. kTitle is 11 bytes, so
                // the size is 12. Next come two zero flag bytes, the zero encoding byte, and the
                // raw title.
                frame += std::string(3, '\0') + static_cast<char>(title.size() + 1);
                frame += std::string(3, '\0') + title;
                EXPECT_NE(file.find(frame), std::string::npos);
            }
            Bytes joined;
            // Joining 100-byte pieces must reproduce the ID3v1 tag at the end as well.
            for (std::size_t at = 0; at < mp3.size(); at += 100) {
                mp3.append_range(at, 100, joined);
            }
            EXPECT_EQ(joined, file);
        }
    }
}

}  // namespace
}  // namespace vx
