// No answer is trusted unchecked, on one connection or several: through
// fetch_to_file against the demo site's media server, with the faults of a
// broken cache (ranges from another copy, ranges that are pages, a range that
// goes silent) and of a folder others may write (a swap before the rename, a
// hidden name held by someone else, a track others may rewrite), and what an
// earlier run left (a sparse part file whose map says "whole").

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "demo/media_validators.h"
#include "download/control_file.h"
#include "download/file_fetch.h"
#include "download/origin_attributes.h"
#include "download/part_file.h"
#include "download/rate_limit.h"
#include "tests/download/control_fixture.h"
#include "tests/support/failure_kind.h"
#include "tests/support/temp_folder.h"
#include "tests/support/user_attributes.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

class CheckedAnswers : public ::testing::Test {
  protected:
    void serve(std::size_t size, std::size_t pace) {
        DemoSiteOptions options;
        options.mp3_size = size;
        options.media_pace = pace;
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->serving());
        const DemoTrack& track = site_->tracks(1).front();
        path_ = "/" + track.media_id.str() + ".mp3";
        address_ = site_->addresses().media_base.str() + track.media_id.str() + ".mp3";
        validator_ = media_etag(path_, track.name.view(), size);
        expected_ = site_->mp3_file(track);
    }

    fs::path target() const { return folder_.path() / "track.mp3"; }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::vector<std::string> ranges_asked() const {
        std::vector<std::string> out;
        for (const RecordedRequest& seen : site_->requests()) {
            if (seen.server == "media") {
                out.push_back(seen.range);
            }
        }
        return out;
    }

    // The entries of the folder other than the track and `also`.
    std::vector<fs::path> leftovers(const fs::path& also = {}) const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path() != target() && entry.path() != also) {
                out.push_back(entry.path());
            }
        }
        return out;
    }

    void clean() {
        fs::remove_all(folder_.path());
        fs::create_directory(folder_.path());
        if (site_) {
            site_->clear_requests();
        }
    }

    // The validator the finished track records, where attributes are kept.
    std::optional<std::string> recorded_validator() const {
        const UniqueFd fd(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
        const auto origin = fd ? read_track_origin(fd.get()) : std::nullopt;
        return origin ? std::optional(origin->validator.value) : std::nullopt;
    }

    // A plain download cut after its first MiB, as an earlier run left it.
    void leave_first_mib() const {
        write(part_file_path(target()), expected_.substr(0, MiB));
        ASSERT_TRUE(
            testing::leave_control(target(), address_, validator_, expected_.size(), {{0, MiB}}));
    }

    testing::TempFolder folder_;
    std::unique_ptr<DemoSite> site_;
    std::string path_;
    std::string address_;
    std::string validator_;
    std::string expected_;
};

// A cache that answers ranges from another copy (another ETag, If-Range
// ignored), or with a page: on several connections and on a plain resume
// alike, the track is never a mix of copies and never holds the page. A split
// file from another copy starts over on one connection; a range answered with
// a page is refused as a page is, and only that range: the bytes kept stay.
TEST_F(CheckedAnswers, RangesFromAnotherCopyOrAPageAreNeverWrittenIn) {
    serve(6 * MiB, 0);
    const struct {
        const char* what;
        Fault fault;
        std::size_t connections;
        bool resume;
        bool refused;
    } cases[] = {
        {"another copy, split", Fault::other_copy, 4, false, false},
        {"another copy, plain resume", Fault::other_copy, 1, true, false},
        {"pages, split", Fault::page_ranges, 4, false, true},
        {"pages, plain resume", Fault::page_ranges, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        site_->set_fault(path_, c.fault);
        if (c.resume) {
            leave_first_mib();
        }
        FileFetchOptions options;
        options.connections_per_file = c.connections;
        const FileFetchResult result = fetch_to_file(address_, target(), options);
        if (c.refused) {
            EXPECT_EQ(kind_of(result), FailureKind::web_page);
            EXPECT_FALSE(fs::exists(target()));
            // Only the refused ranges go: what came before them stays for the next try.
            const std::string kept = read(part_file_path(target()));
            EXPECT_TRUE(kept.substr(0, MiB) == expected_.substr(0, MiB));
            EXPECT_EQ(kept.find("<html"), std::string::npos);
            EXPECT_TRUE(fs::exists(control_file_path(target())));
            continue;
        }
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(read(target()) == expected_) << "the track is not the one copy";
        EXPECT_TRUE(leftovers().empty());
        // Every ranged answer was refused: the file came whole on one plain request.
        EXPECT_EQ(ranges_asked().back(), "");
        if (testing::user_attributes_work(folder_.path())) {
            EXPECT_EQ(recorded_validator(), validator_);
        }
    }
}

// Someone who may write to the folder moves the part file away during the
// download and puts their own file at its name: it is not moved over the
// track, and the download fails saying why.
TEST_F(CheckedAnswers, ASwapBeforeTheRenameMovesNothing) {
    serve(6 * MiB, 4 * MiB);
    for (const std::size_t connections : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(connections);
        clean();
        const fs::path part = part_file_path(target());
        const fs::path moved = folder_.path() / "moved-away";
        bool swapped = false;
        FileFetchOptions options;
        options.connections_per_file = connections;
        options.on_progress = [&](const FetchProgress& now) {
            if (!swapped && now.received >= MiB && fs::exists(part)) {
                swapped = true;
                fs::rename(part, moved);
                write(part, "their own file");
            }
        };
        const FileFetchResult result = fetch_to_file(address_, target(), options);
        ASSERT_TRUE(swapped);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(kind_of(result), FailureKind::write_failed);
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_EQ(read(part), "their own file");
    }
}

// A part file of the right size with nothing in it (made with ftruncate) and
// a map that says "whole": the holes are seen and the file is fetched again.
// A whole map over the right bytes is confirmed by one request for the last
// byte with If-Range, and a copy that changed since is fetched again.
TEST_F(CheckedAnswers, AMapThatSaysWholeIsCheckedBeforeTheCommit) {
    serve(6 * MiB, 0);
    RangeMap whole(expected_.size());
    whole.add({0, expected_.size()});
    const std::string last_byte = "bytes=" + std::to_string(expected_.size() - 1) + "-" +
                                  std::to_string(expected_.size() - 1);
    const struct {
        const char* what;
        bool sparse;
        std::string validator;
        std::vector<std::string> asked;
    } cases[] = {
        {"sparse", true, validator_, {""}},
        {"another copy now", false, "\"older\"", {last_byte, ""}},
        {"the same copy", false, validator_, {last_byte}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        if (c.sparse) {
            const UniqueFd fd(::open(part_file_path(target()).c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            ASSERT_TRUE(fd);
            ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(expected_.size())), 0);
            if (::lseek(fd.get(), 0, SEEK_HOLE) != 0) {
                GTEST_SKIP() << "the temporary folder's file system reports no holes";
            }
        } else {
            write(part_file_path(target()), expected_);
        }
        ASSERT_TRUE(
            testing::leave_control(target(), address_, c.validator, whole.total(), whole.ranges()));
        FileFetchOptions options;
        options.connections_per_file = 4;
        const FileFetchResult result = fetch_to_file(address_, target(), options);
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(read(target()) == expected_) << "the track is not the file";
        // A sparse file starts over from its first byte, and may then split.
        const auto asked = ranges_asked();
        EXPECT_EQ(c.sparse ? std::vector(asked.begin(), asked.begin() + 1) : asked, c.asked);
        EXPECT_TRUE(leftovers().empty());
        if (testing::user_attributes_work(folder_.path())) {
            EXPECT_EQ(recorded_validator(), validator_);
        }
    }
}

// A neighbour rewrites a track that others may write, and resets the size and
// mtime its record names: the track is not asked after with a condition, it
// is downloaded again. A track that is the user's alone is only asked after.
TEST_F(CheckedAnswers, ATrackOthersMayWriteIsDownloadedAgain) {
    serve(256 * KiB, 0);
    if (!testing::user_attributes_work(folder_.path())) {
        GTEST_SKIP() << "the temporary folder keeps no user extended attributes";
    }
    const struct {
        const char* what;
        fs::perms mode;
        bool second_link;
        bool asked_with_condition;
    } cases[] = {
        {"the user's alone", fs::perms::owner_read | fs::perms::owner_write, false, true},
        {"writable by others",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
             fs::perms::others_write,
         false, false},
        {"with a second link", fs::perms::owner_read | fs::perms::owner_write, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        ASSERT_TRUE(fetch_to_file(address_, target(), FileFetchOptions{}).ok());
        fs::permissions(target(), c.mode);
        if (c.second_link) {
            fs::create_hard_link(target(), folder_.path() / "elsewhere.mp3");
        }
        // Their bytes, with the size and mtime the record names.
        struct stat before {};
        ASSERT_EQ(::stat(target().c_str(), &before), 0);
        {
            std::fstream out(target(), std::ios::in | std::ios::out | std::ios::binary);
            out << std::string(4096, 'N');
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, target().c_str(), times, 0), 0);
        site_->clear_requests();

        const FileFetchResult again = fetch_to_file(address_, target(), FileFetchOptions{});
        ASSERT_TRUE(again.ok());
        const auto requests = site_->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(!requests.front().condition.empty(), c.asked_with_condition);
        if (!c.asked_with_condition) {
            EXPECT_FALSE(again.unchanged);
            EXPECT_TRUE(read(target()) == expected_) << "their bytes were kept";
        }
    }
}

// In a shared folder, another user's file at one of the track's hidden names:
// it is left alone, and the track goes on under hidden names of the user's own.
TEST_F(CheckedAnswers, AHiddenNameHeldByAnotherUserDoesNotStopTheTrack) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    serve(6 * MiB, 0);
    const struct {
        const char* name;
        std::size_t connections;
    } cases[] = {
        {".track.mp3.part", 1},
        {".track.mp3.part", 4},
        {".track.mp3.control", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.connections));
        const std::size_t connections = c.connections;
        clean();
        ASSERT_EQ(::chmod(folder_.path().c_str(), 01777), 0);
        const fs::path theirs = folder_.path() / c.name;
        write(theirs, "not yours");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        FileFetchOptions options;
        options.connections_per_file = connections;
        const FileFetchResult result = fetch_to_file(address_, target(), options);
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(read(target()) == expected_);
        EXPECT_EQ(read(theirs), "not yours");
        struct stat facts {};
        ASSERT_EQ(::lstat(theirs.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_uid, 65534u);
        EXPECT_TRUE(leftovers(theirs).empty());
    }
    // The names the user's own hidden files then take, which a later run finds again.
    ASSERT_TRUE(fs::exists(folder_.path() / ".track.mp3.control"));
    EXPECT_EQ(part_file_path(target()),
              folder_.path() / (".track.mp3." + std::to_string(::geteuid()) + ".part"));
}

// Something put at the control file's name during a split download, that
// cannot be replaced: the download fails and says why, rather than going on
// with nothing saved.
TEST_F(CheckedAnswers, AControlFileThatCannotBeSavedFailsTheFile) {
    serve(6 * MiB, 2 * MiB);
    const fs::path map = control_file_path(target());
    bool planted = false;
    FileFetchOptions options;
    options.connections_per_file = 4;
    options.on_progress = [&](const FetchProgress& now) {
        if (!planted && now.received >= 2 * MiB && fs::exists(map)) {
            planted = true;
            fs::remove(map);
            fs::create_directories(map / "inside");
        }
    };
    const FileFetchResult result = fetch_to_file(address_, target(), options);
    ASSERT_TRUE(planted);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(kind_of(result), FailureKind::write_failed);
    // The errno goes with it, for the row's words.
    EXPECT_NE(result.failure->system_error, 0);
    EXPECT_FALSE(fs::exists(target()));
}

// One range goes silent while the file's other connections have nothing left
// to do: it is asked for again from where it stopped, long before the idle
// limit (here longer than the stop that bounds the test).
TEST_F(CheckedAnswers, AStalledRangeIsAskedForAgainFromWhereItStopped) {
    serve(6 * MiB, 2 * MiB);
    site_->set_fault(path_, Fault::silent_range_once);
    TransferControl control;
    FileFetchOptions options;
    options.control = &control;
    options.connections_per_file = 4;
    options.idle_limit = 120s;
    auto running =
        std::async(std::launch::async, [&] { return fetch_to_file(address_, target(), options); });
    if (running.wait_for(25s) != std::future_status::ready) {
        control.stop();
    }
    const FileFetchResult result = running.get();
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(read(target()) == expected_);
    // The silent range was asked for again, past the bytes it had sent.
    const auto asked = ranges_asked();
    ASSERT_GE(asked.size(), 5u);
    std::vector<std::uint64_t> firsts;
    for (const std::string& range : asked) {
        if (!range.empty()) {
            firsts.push_back(std::stoull(range.substr(6)));
        }
    }
    const bool again_past_start = std::any_of(firsts.begin(), firsts.end(), [&](std::uint64_t a) {
        return std::any_of(firsts.begin(), firsts.end(),
                           [&](std::uint64_t b) { return b > a && b <= a + 128 * KiB; });
    });
    EXPECT_TRUE(again_past_start);
}

// Under a speed limit, a file split on four connections: every connection
// reads its closed range to its end, the first request too, so that the
// server sends the file's bytes and hardly more.
TEST_F(CheckedAnswers, UnderALimitTheServerSendsLittleMoreThanTheFile) {
    serve(6 * MiB, 0);
    RateLimit limit(1024 * KiB);
    FileFetchOptions options;
    options.rate_limit = &limit;
    options.connections_per_file = 4;
    const FileFetchResult result = fetch_to_file(address_, target(), options);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(read(target()) == expected_);
    EXPECT_GE(site_->media_connections(), 2u);  // it was split
    EXPECT_LE(site_->media_bytes_sent(), expected_.size() + expected_.size() / 50);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace vx
