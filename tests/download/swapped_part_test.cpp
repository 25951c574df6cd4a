// A neighbour who may write to the download folder swaps files at the last
// moment. In a folder that group or others may write, without the sticky
// bit, the part and control files live in a private folder of the user's
// that the neighbour cannot enter, and a later run resumes from there; and
// wherever a swap lands between the part file's last check and the rename,
// the comparison of the track's name with the file written after the rename
// catches it, and nothing is recorded.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/file_fetch.h"
#include "download/origin_attributes.h"
#include "tests/http/raw_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::mp3_body;
using test::RawServer;

constexpr uid_t kNeighbour = 65534;
const std::string kBody = mp3_body(4000, 21);
const std::string kImpostor = mp3_body(4000, 22);

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> entries_of(const fs::path& folder) {
    return {fs::directory_iterator(folder), fs::directory_iterator()};
}

// Watches a folder with inotify, as a neighbour would, and at every change of
// an entry's attributes (a chmod, a new extended attribute) puts an impostor
// of the neighbour's at that name.
class SwappingNeighbour {
  public:
    explicit SwappingNeighbour(const fs::path& folder)
        : folder_(folder), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (inotify_) {
            ::inotify_add_watch(inotify_.get(), folder.c_str(), IN_ATTRIB | IN_CREATE);
        }
        watcher_ = std::thread([this] { watch(); });
    }
    ~SwappingNeighbour() {
        done_ = true;
        watcher_.join();
    }
    SwappingNeighbour(const SwappingNeighbour&) = delete;
    SwappingNeighbour& operator=(const SwappingNeighbour&) = delete;

    bool watching() const { return static_cast<bool>(inotify_); }
    // The names whose attributes changed in the folder.
    std::vector<std::string> touched() const {
        const std::lock_guard lock(mutex_);
        return touched_;
    }

  private:
    void watch() {
        alignas(inotify_event) char buffer[4096];
        while (!done_) {
            const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if ((event->mask & IN_ATTRIB) != 0 && !name.empty() && name.starts_with(".")) {
                    swap(name);
                }
            }
        }
    }

    void swap(const std::string& name) {
        const fs::path impostor = folder_ / ("impostor-" + std::to_string(++count_));
        std::ofstream(impostor, std::ios::binary) << kImpostor;
        ::rename(impostor.c_str(), (folder_ / name).c_str());
        const std::lock_guard lock(mutex_);
        touched_.push_back(name);
    }

    fs::path folder_;
    UniqueFd inotify_;
    std::atomic<bool> done_{false};
    int count_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> touched_;
    std::thread watcher_;
};

// Whether the neighbour's uid may open `path` for writing or rename it away:
// tried in a child process that takes that uid.
bool neighbour_can_reach(const fs::path& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNeighbour) != 0 || ::setuid(kNeighbour) != 0) {
            ::_exit(2);
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool reached =
            fd >= 0 || ::rename(path.c_str(), (path.string() + ".moved").c_str()) == 0;
        ::_exit(reached ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

class SwappedPart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        music_ = temp_.path() / "music";
        fs::create_directory(music_);
        // The neighbour may pass through to the music folder.
        fs::permissions(temp_.path(),
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    }
    fs::path target() const { return music_ / "track.mp3"; }

    testing::TempFolder temp_;
    fs::path music_;
};

// The neighbour's watcher swaps whatever hidden file it sees change; in a
// folder open to all, it sees none: the part and control files are in the
// private folder, which it cannot enter, and a cut-off download resumes from
// there in the next run.
TEST_F(SwappedPart, AFolderOthersMayWriteKeepsTheHiddenFilesPrivate) {
    fs::permissions(music_, fs::perms::all);  // 0777, no sticky bit
    std::ofstream(target(), std::ios::binary) << "the good track";
    const std::string cut =
        "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(kBody.size()) +
        "\r\n\r\n" + kBody.substr(0, 1500);
    const std::string rest = test::http_reply("HTTP/1.1 206 Partial Content",
                                              "ETag: \"v1\"\r\nContent-Range: bytes 1500-" +
                                                  std::to_string(kBody.size() - 1) + "/" +
                                                  std::to_string(kBody.size()) + "\r\n",
                                              kBody.substr(1500));
    RawServer server(test::replies_in_turn({cut, rest}));
    SwappingNeighbour neighbour(music_);
    ASSERT_TRUE(neighbour.watching());

    const FileFetchResult first = fetch_to_file(server.url("/t.mp3"), target());
    ASSERT_EQ(kind_of(first), FailureKind::cut_off);
    const fs::path hidden = music_ / (".vellumix-" + std::to_string(::geteuid()));
    struct stat facts {};
    ASSERT_EQ(::lstat(hidden.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISDIR(facts.st_mode));
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    EXPECT_EQ(facts.st_uid, ::geteuid());
    EXPECT_TRUE(fs::exists(hidden / ".track.mp3.part"));
    EXPECT_TRUE(fs::exists(hidden / ".track.mp3.control"));
    EXPECT_FALSE(neighbour_can_reach(hidden / ".track.mp3.part"));
    EXPECT_TRUE(neighbour_can_reach(music_ / "track.mp3"));  // the folder is open to it

    const FileFetchResult second = fetch_to_file(server.url("/t.mp3"), target());
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.resumed);
    EXPECT_NE(server.requests().back().find("Range: bytes=1500-"), std::string::npos);
    EXPECT_TRUE(read_file(target()) == kBody);
    EXPECT_TRUE(neighbour.touched().empty());
    EXPECT_TRUE(fs::is_empty(hidden));
}

// A link, a file or someone else's folder at the private folder's name is
// never used: the next name is.
TEST_F(SwappedPart, APlantedPrivateFolderIsPassedOver) {
    fs::permissions(music_, fs::perms::all);
    const fs::path first_name = music_ / (".vellumix-" + std::to_string(::geteuid()));
    const fs::path elsewhere = temp_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    fs::create_directory_symlink(elsewhere, first_name);
    RawServer server(test::replies_in_turn({test::http_reply("HTTP/1.1 200 OK", "", kBody)}));
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(read_file(target()) == kBody);
    EXPECT_TRUE(fs::is_symlink(first_name));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_directory(first_name.string() + "-1"));
}

// A swap of the part file after its last check, while its origin is being
// recorded, moves the neighbour's file over the track: the comparison after
// the rename catches it, the row fails and the file written keeps no record.
TEST_F(SwappedPart, ASwapBeforeTheRenameIsCaughtAfterIt) {
    static std::atomic<int> swaps{0};
    static fs::path part_name;
    static fs::path impostor;
    part_name = music_ / ".track.mp3.part";
    impostor = music_ / "impostor";
    std::ofstream(impostor, std::ios::binary) << kImpostor;
    swaps = 0;
    FileFetchOptions options;
    options.set_attribute = [](int fd, const char* name, const void* value, std::size_t size,
                               int flags) {
        if (swaps++ == 0) {
            ::rename(impostor.c_str(), part_name.c_str());
        }
        return ::fsetxattr(fd, name, value, size, flags);
    };
    RawServer server(
        test::replies_in_turn({test::http_reply("HTTP/1.1 200 OK", "ETag: \"v1\"\r\n", kBody)}));
    const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target(), options);
    EXPECT_EQ(kind_of(result), FailureKind::replaced_on_save);
    EXPECT_FALSE(result.transient());
    EXPECT_GT(swaps.load(), 0);
    const UniqueFd track(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(track);
    EXPECT_FALSE(read_track_origin(track.get()));
    EXPECT_EQ(entries_of(music_), std::vector<fs::path>{target()});
}

}  // namespace
}  // namespace vx
