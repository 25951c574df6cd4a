/*
 * Covers writing a list as an extended M3U playlist: playlist_text formats entries,
 * playlist_file_name turns a title into a file name, audio_seconds measures an MP3's length,
 * playlist_entries picks the rows whose saved files are present, and save_list_playlist ties these
 * together for a TrackList and a folder. An entry carries a display name, a file name relative to
 * the folder, and seconds with -1 for unknown. The file cases work in a temporary folder with
 * audio built by SilentMp3.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/list/track_list.h"
#include "app/core/playlist/audio_seconds.h"
#include "app/core/playlist/list_playlist.h"
#include "app/core/playlist/playlist_text.h"
#include "demo/silent_mp3.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

struct TextCase {
    const char* what;
    std::vector<PlaylistEntry> entries;
    const char* text;
};

class PlaylistTextTest : public ::testing::TestWithParam<TextCase> {};

// Each entry becomes an #EXTINF line with its seconds and name, then its file line; a file
// starting with # is written as "./" plus the name so it is not read as a comment, and CR and LF
// each become one space.
TEST_P(PlaylistTextTest, WritesExtendedM3u) {
    EXPECT_EQ(playlist_text(GetParam().entries), GetParam().text) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlaylistTextTest,
    ::testing::Values(
        TextCase{"empty", {}, "#EXTM3U\n"},
        TextCase{"in order, unknown length as -1",
                 {{"舞曲 一", "舞曲 一.mp3", 215}, {"B", "B (2).mp3", -1}, {"C", "C.mp3", 0}},
                 "#EXTM3U\n#EXTINF:215,舞曲 一\n舞曲 一.mp3\n#EXTINF:-1,B\nB (2).mp3\n"
                 "#EXTINF:0,C\nC.mp3\n"},
        TextCase{"line breaks in a name become spaces; commas stay",
                 {{"a\r\nb\nc,d", "x.mp3", 3}},
                 "#EXTM3U\n#EXTINF:3,a  b c,d\nx.mp3\n"},
        TextCase{"a file named like a comment",
                 {{"#1", "#1.mp3", 3}},
                 "#EXTM3U\n#EXTINF:3,#1\n./#1.mp3\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct NameCase {
    const char* title;
    const char* file;
};

class PlaylistNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlaylistNameTest, CleansTheTitleAsATrackName) {
    EXPECT_EQ(playlist_file_name(GetParam().title), GetParam().file);
}

// Titles clean like track names: slashes, colons and ? become underscores and outer spaces are
// trimmed; a title that cleans to nothing gets a fixed default name.
INSTANTIATE_TEST_SUITE_P(Titles, PlaylistNameTest,
                         ::testing::Values(NameCase{"舞曲列表 - 舞曲网", "舞曲列表 - 舞曲网.m3u8"},
                                           NameCase{" a/b:c? ", "a_b_c_.m3u8"},
                                           NameCase{"", "播放列表.m3u8"},
                                           NameCase{" .. ", "播放列表.m3u8"}));

class PlaylistFilesTest : public ::testing::Test {
  protected:
    fs::path folder() const { return root.path() / "tracks"; }
    void SetUp() override { fs::create_directories(folder()); }
    void write(const fs::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A row with only a name and the saved file it remembers; every other field keeps its default.
    static TrackRow row(const std::string& name, std::optional<fs::path> saved) {
        TrackRow row;
        row.name = name;
        row.memory.saved_file = std::move(saved);
        return row;
    }

    testing::TempFolder root;
};

// Audio of known length: 1198 silent frames of 1152 samples at 44.1 kHz.
TEST_F(PlaylistFilesTest, SecondsComeFromTheAudio) {
    const SilentMp3 mp3("t", 500000);
    write(folder() / "long.mp3", mp3.bytes());
    write(folder() / "short.mp3", SilentMp3("t", 0).bytes());
    write(folder() / "text.mp3", "<html>not audio</html>");
    ASSERT_EQ(::mkfifo((folder() / "fifo.mp3").c_str(), 0600), 0);
    fs::create_symlink(folder() / "long.mp3", folder() / "link.mp3");

    // Worked: 1198 × 1152 = 1380096 samples, divided by 44100 is about 31.3, reported as 31 whole
    // seconds.
    EXPECT_EQ(audio_seconds(folder() / "long.mp3"), 31);
    EXPECT_EQ(audio_seconds(folder() / "short.mp3"), 0);
    // Bytes that are not audio, a FIFO, a symbolic link even to valid audio, and a missing file
    // all give -1.
    EXPECT_EQ(audio_seconds(folder() / "text.mp3"), -1);
    EXPECT_EQ(audio_seconds(folder() / "fifo.mp3"), -1);  // and never waits on it
    EXPECT_EQ(audio_seconds(folder() / "link.mp3"), -1);
    EXPECT_EQ(audio_seconds(folder() / "none.mp3"), -1);
}

// Only rows whose saved file is a regular file directly in the folder.
TEST_F(PlaylistFilesTest, EntriesAreTheRowsPresentInTheFolder) {
    write(folder() / "a.mp3", "x");
    write(folder() / "c.mp3", "x");
    fs::create_directories(root.path() / "other");
    write(root.path() / "other" / "b.mp3", "x");
    fs::create_directories(folder() / "d.mp3");
    fs::create_symlink(folder() / "a.mp3", folder() / "e.mp3");
    // Entries keep list order, C before A; a path through "." still names a file in the folder and
    // becomes its bare name, while another folder, no saved file, a missing file, a subfolder or a
    // link drop the row.
    const std::vector<TrackRow> rows = {
        row("C", folder() / "c.mp3"),
        row("B", root.path() / "other" / "b.mp3"),  // saved to another folder
        row("none", std::nullopt),                  // never saved
        row("gone", folder() / "gone.mp3"),         // removed since
        row("D", folder() / "d.mp3"),               // a folder now
        row("E", folder() / "e.mp3"),               // a link now
        row("A", folder() / "." / "a.mp3"),
    };
    const std::vector<PlaylistEntry> entries = playlist_entries(rows, folder());
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].name, "C");
    EXPECT_EQ(entries[0].file, "c.mp3");
    // The one-byte files are not audio, so the length is unknown.
    EXPECT_EQ(entries[0].seconds, -1);
    EXPECT_EQ(entries[1].name, "A");
    EXPECT_EQ(entries[1].file, "a.mp3");
}

// What stopped the save, as the system said it, for the words at the edge;
// nothing is left behind in the folder.
TEST_F(PlaylistFilesTest, ASaveThatFailsKeepsWhatTheSystemSaid) {
    const TrackList tracks;
    // The system's ENOENT is kept in system_error for a folder that does not exist.
    const PlaylistSaving missing = save_list_playlist(tracks, root.path() / "missing");
    EXPECT_EQ(missing.kind, PlaylistSaving::Kind::failed);
    EXPECT_EQ(missing.system_error, ENOENT);

    // An empty list still writes a playlist holding just the header, so the folder then contains
    // exactly that one file.
    const PlaylistSaving written = save_list_playlist(tracks, folder());
    EXPECT_EQ(written.kind, PlaylistSaving::Kind::written);
    EXPECT_EQ(written.system_error, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vx
