// A finished track remembers where it came from, and a later fetch of the same
// address asks only whether it changed: a 304 moves no body and leaves the
// file, anything that cannot be trusted downloads as if the file were new.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "tests/support/user_attributes.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::RawServer;

// Sent verbatim as Last-Modified; TrackServer counts a copy as current only when If-Modified-Since
// repeats this exact text, so the date is never parsed or compared as a time.
constexpr std::string_view kDate = "Tue, 01 Dec 2026 10:00:00 GMT";

// The server's copies of the track, one a version.
const std::string kTrackBytes = test::mp3_body(1500, 1);
// The tests compare the saved file against kTrackBytes, kNewBytes and kBytes to tell which of the
// server's copies ended up on disk.
const std::string kNewBytes = test::mp3_body(1500, 2);
const std::string kBytes = test::mp3_body(1500, 3);

using testing::user_attributes_work;

// Shaped like fsetxattr; each call fails with ENOTSUP, as on a file system without user
// attributes, so a fetch given this never gets a record written.
int refuse_attributes(int, const char*, const void*, std::size_t, int) {
    errno = ENOTSUP;
    return -1;
}

// The server's copy of the track: answers 304 to a condition that names it,
// the body otherwise; "/old" redirects to "/new".
class TrackServer {
  public:
    // server_ is declared last, so the mutex and the copy fields that answer reads are constructed
    // before the server that calls this lambda exists.
    TrackServer()
        : server_([this](RawConnection& connection) {
              const std::string request = connection.read_request();
              // A connection that delivered no request gets no reply.
              if (!request.empty()) {
                  connection.send(answer(request));
              }
          }) {}

    void set_copy(std::string body, std::string etag, bool dated) {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
        etag_ = std::move(etag);
        dated_ = dated;
    }
    void serve_ranges() {
        const std::lock_guard lock(mutex_);
        ranges_ = true;
    }

    std::string url(std::string_view path) const { return server_.url(path); }
    std::vector<std::string> requests() const { return server_.requests(); }

  private:
    std::string answer(const std::string& request) const {
        // The redirect is answered before the lock and before any validator check, so a
        // conditional request to /old still gets a 302 and its condition is judged only at /new.
        if (request.starts_with("GET /old ")) {
            return test::http_reply("HTTP/1.1 302 Found", "Location: /new\r\n", "moved");
        }
        const std::lock_guard lock(mutex_);
        std::string validators;
        if (!etag_.empty()) {
            validators += "ETag: " + etag_ + "\r\n";
        }
        if (dated_) {
            validators += "Last-Modified: " + std::string(kDate) + "\r\n";
        }
        // Current means the request repeats a validator exactly: header name, value and line end.
        // With etag "v1", the line If-None-Match: "v1" matches, while If-None-Match: "v2" or no
        // condition at all falls through to a body.
        const bool current = (!etag_.empty() && request.find("If-None-Match: " + etag_ + "\r\n") !=
                                                    std::string::npos) ||
                             (dated_ && request.find("If-Modified-Since: " + std::string(kDate) +
                                                     "\r\n") != std::string::npos);
        if (current) {
            // The 304 carries the validators and an empty body.
            return "HTTP/1.1 304 Not Modified\r\n" + validators + "\r\n";
        }
        // The rest of the current copy, as a server that serves ranges sends it.
        const auto range = request.find("Range: bytes=");
        // A partial reply needs three things: ranges switched on, a Range header, and an If-Range
        // naming the current tag. Otherwise the whole body goes out as a 200. Example: Range:
        // bytes=500- on the 1500-byte copy gives Content-Range: bytes 500-1499/1500 and the last
        // 1000 bytes.
        if (ranges_ && range != std::string::npos &&
            request.find("If-Range: " + etag_ + "\r\n") != std::string::npos) {
            // 13 is the length of "Range: bytes=", so stoul reads the start offset and stops at
            // the dash.
            const std::size_t from = std::stoul(request.substr(range + 13));
            // A start at or past the end of the body falls through to the full 200.
            if (from < body_.size()) {
                return test::http_reply("HTTP/1.1 206 Partial Content",
                                        validators + "Content-Range: bytes " +
                                            std::to_string(from) + "-" +
                                            std::to_string(body_.size() - 1) + "/" +
                                            std::to_string(body_.size()) + "\r\n",
                                        body_.substr(from));
            }
        }
        return test::http_reply("HTTP/1.1 200 OK", validators + "Accept-Ranges: bytes\r\n", body_);
    }

    // Mutable so the const answer can take it; every read and write of the four fields below goes
    // through it.
    mutable std::mutex mutex_;
    std::string body_;
    std::string etag_;
    bool dated_ = false;
    bool ranges_ = false;
    RawServer server_;
};

// The condition line a request carried; empty when none.
std::string condition_of(const std::string& request) {
    // If-None-Match is looked for first, so a request carrying both reports the tag line. The
    // result stops before the CRLF: If-None-Match: "v1" followed by CRLF gives If-None-Match:
    // "v1".
    for (const std::string_view name : {"If-None-Match: ", "If-Modified-Since: "}) {
        const auto at = request.find(name);
        if (at != std::string::npos) {
            return request.substr(at, request.find("\r\n", at) - at);
        }
    }
    return {};
}

class UnchangedTrack : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.empty());
        // Every test here relies on the record kept in the file's user attributes, so where the
        // folder keeps none, the suite is skipped rather than failed.
        if (!user_attributes_work(folder_)) {
            GTEST_SKIP() << "the temporary folder keeps no user extended attributes";
        }
    }

    fs::path target() const { return folder_ / "track.mp3"; }

    std::string read_target() const {
        std::ifstream in(target(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Only the track: no part file, control file or anything else beside it.
    void expect_only_the_track() const {
        for (const auto& entry : fs::directory_iterator(folder_)) {
            EXPECT_EQ(entry.path(), target()) << "leftover " << entry.path();
        }
    }

    testing::TempFolder temp_;
    // Declared after temp_, so temp_ is built first and its path is ready to copy here.
    const fs::path folder_ = temp_.path();
    TrackServer server_;
};

TEST_F(UnchangedTrack, SecondRoundAsksOnlyWhetherItChangedAndMovesNoBody) {
    struct Case {
        std::string name;
        std::string etag;
        bool dated;
        std::string condition;
    };
    // The weak tag case expects the date line. Because condition_of looks for If-None-Match first,
    // this asserts that the weak tag was not sent as a condition and only the date was.
    const Case cases[] = {
        {"strong tag", "\"v1\"", true, "If-None-Match: \"v1\""},
        {"date only", "", true, "If-Modified-Since: " + std::string(kDate)},
        {"weak tag and date", "W/\"v1\"", true, "If-Modified-Since: " + std::string(kDate)},
    };
    for (const auto& c : cases) {
        server_.set_copy(kTrackBytes, c.etag, c.dated);
        const std::string address = server_.url("/t.mp3");
        // First round: with no record yet, the fetch is unconditional and a 200 saves the file.
        ASSERT_TRUE(fetch_to_file(address, target()).ok()) << c.name;
        struct stat before {};
        ASSERT_EQ(::stat(target().c_str(), &before), 0);

        const FileFetchResult again = fetch_to_file(address, target());
        EXPECT_TRUE(again.ok()) << c.name;
        EXPECT_TRUE(again.unchanged) << c.name;
        EXPECT_EQ(again.status, 304) << c.name;
        EXPECT_EQ(again.bytes, 0u) << c.name;
        struct stat after {};
        ASSERT_EQ(::stat(target().c_str(), &after), 0);
        // The same inode and the same nanosecond modification time show the file was neither
        // replaced by a rename nor rewritten in place.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        EXPECT_EQ(read_target(), kTrackBytes) << c.name;
        const auto requests = server_.requests();
        // Requests pile up across cases, two per case, so the count stays even. The last two are
        // this case's unconditional first fetch and its conditional second one.
        ASSERT_EQ(requests.size() % 2, 0u) << c.name;
        EXPECT_EQ(condition_of(requests[requests.size() - 2]), "") << c.name;
        EXPECT_EQ(condition_of(requests.back()), c.condition) << c.name;
        expect_only_the_track();
        // Removing the file drops its record too, so the next case starts with a plain fetch.
        fs::remove(target());
    }
}

// Each case saves the track once, then does something before the second
// fetch; the second fetch must send `condition` and leave `body` in place.
TEST_F(UnchangedTrack, WhatCannotBeTrustedIsDownloadedAgain) {
    struct Case {
        std::string name;
        std::function<void(TrackServer&, const fs::path&)> between;
        std::string second_path;
        std::string condition;
        std::string body;
    };
    const auto nothing = [](TrackServer&, const fs::path&) {};
    // Only the changed server copy still sends the old tag, since its record stays valid and the
    // server answers 200 with v2. An edit, a touch, a different address or a link each leave the
    // record untrusted, so no condition goes out.
    const Case cases[] = {
        {"a changed server copy",
         [](TrackServer& server, const fs::path&) { server.set_copy(kNewBytes, "\"v2\"", false); },
         "/t.mp3", "If-None-Match: \"v1\"", kNewBytes},
        {"a file edited since, same size",
         [](TrackServer&, const fs::path& track) {
             // Past the file system's clock tick, as any real edit is.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             // Three bytes overwrite the start of the file in place, so the size stays the same
             // and only the content and modification time differ.
             std::fstream(track, std::ios::in | std::ios::out | std::ios::binary) << "THE";
         },
         "/t.mp3", "", kBytes},
        {"a file touched since",
         [](TrackServer&, const fs::path& track) {
             // Moving the time back 5 seconds changes only the timestamp. The bytes still match,
             // yet the file is fetched in full.
             fs::last_write_time(track, fs::last_write_time(track) - std::chrono::seconds(5));
         },
         "/t.mp3", "", kBytes},
        {"another row address", nothing, "/other.mp3", "", kBytes},
        {"a file that is a link now",
         [](TrackServer&, const fs::path& track) {
             // The track becomes a relative symlink to the renamed copy beside it, which keeps the
             // same bytes.
             fs::rename(track, track.string() + ".real");
             fs::create_symlink(track.filename().string() + ".real", track);
         },
         "/t.mp3", "", kBytes},
    };
    for (const auto& c : cases) {
        // Each case starts from copy v1, because the first case leaves the server at v2.
        server_.set_copy(kBytes, "\"v1\"", false);
        ASSERT_TRUE(fetch_to_file(server_.url("/t.mp3"), target()).ok()) << c.name;
        c.between(server_, target());
        const FileFetchResult again = fetch_to_file(server_.url(c.second_path), target());
        EXPECT_TRUE(again.ok()) << c.name;
        EXPECT_FALSE(again.unchanged) << c.name;
        EXPECT_EQ(condition_of(server_.requests().back()), c.condition) << c.name;
        EXPECT_EQ(read_target(), c.body) << c.name;
        // The second fetch leaves a regular file at the target, not a link written through.
        EXPECT_FALSE(fs::is_symlink(target())) << c.name;
        // What was saved now is remembered in turn.
        const FileFetchResult third = fetch_to_file(server_.url(c.second_path), target());
        // The third fetch of the same address finds the newly written record trusted and gets a
        // 304.
        EXPECT_TRUE(third.unchanged) << c.name;
        // Clearing the whole folder removes the .real file the link case leaves behind, so the
        // next case sees only its own track.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
}

TEST_F(UnchangedTrack, RedirectedDownloadIsAskedForAgainAtTheRowAddress) {
    server_.set_copy(kBytes, "\"v1\"", false);
    // /old answers 302 to /new, and the record keeps that final address in user.xdg.origin.url.
    ASSERT_TRUE(fetch_to_file(server_.url("/old"), target()).ok());
    // Reads into a 1024-byte zeroed buffer, then trims it to the length getxattr returned.
    std::string origin(1024, '\0');
    const ssize_t size =
        ::getxattr(target().c_str(), "user.xdg.origin.url", origin.data(), origin.size());
    ASSERT_GT(size, 0);
    origin.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(origin, server_.url("/new"));

    // Asked again at /old: requests[2] is that GET carrying the condition. Because answer
    // redirects /old first, requests[3] is the conditional GET /new that gets the 304, making four
    // requests in all.
    const FileFetchResult again = fetch_to_file(server_.url("/old"), target());
    EXPECT_TRUE(again.unchanged);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(requests[2].starts_with("GET /old ")) << requests[2];
    EXPECT_EQ(condition_of(requests[2]), "If-None-Match: \"v1\"");
    expect_only_the_track();
}

TEST_F(UnchangedTrack, FileSystemThatRefusesTheAttributesDownloadsEveryTime) {
    server_.set_copy(kBytes, "\"v1\"", false);
    FileFetchOptions options;
    options.set_attribute = refuse_attributes;
    ASSERT_TRUE(fetch_to_file(server_.url("/t.mp3"), target(), options).ok());
    // No record attribute is present on the file, so the second fetch has no condition to send.
    EXPECT_EQ(::getxattr(target().c_str(), "user.vellumix.url", nullptr, 0), -1);
    const FileFetchResult again = fetch_to_file(server_.url("/t.mp3"), target(), options);
    EXPECT_TRUE(again.ok());
    EXPECT_FALSE(again.unchanged);
    EXPECT_EQ(condition_of(server_.requests().back()), "");
    EXPECT_EQ(read_target(), kBytes);
    expect_only_the_track();
}

// Pages a cache or a limiter sends under a binary label, once the server's
// copy changed: the conditional request gets a 200, and the good track and
// its record stay as they were.
TEST_F(UnchangedTrack, PagesUnderABinaryLabelReplaceNothing) {
    // Four bodies that are not audio; each arrives as a 200 to the conditional request, since the
    // server's tag has moved to v2.
    const std::string pages[] = {
        "<!-- cache error --><html><body>502 Bad Gateway</body></html>",
        "  <head><title>Login</title></head><body>sign in</body>",
        "{\"error\":\"rate limited\"}",
        "Please try again later.\n",
    };
    server_.set_copy(kBytes, "\"v1\"", false);
    ASSERT_TRUE(fetch_to_file(server_.url("/t.mp3"), target()).ok());
    // The record as the first fetch left it, kept to compare against after each refused page.
    const UniqueFd saved(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
    const std::optional<TrackOrigin> origin = read_track_origin(saved.get());
    ASSERT_TRUE(origin);
    struct stat before {};
    ASSERT_EQ(::stat(target().c_str(), &before), 0);
    for (const std::string& page : pages) {
        server_.set_copy(page, "\"v2\"", false);
        const FileFetchResult result = fetch_to_file(server_.url("/t.mp3"), target());
        // Each page is judged not audio and refused as transient. Its first kShownBodyBytes bytes
        // are kept in the failure.
        EXPECT_EQ(kind_of(result), FailureKind::not_audio) << page;
        EXPECT_TRUE(result.transient()) << page;
        ASSERT_TRUE(result.failure->refused) << page;
        EXPECT_EQ(result.failure->refused->first_bytes, page.substr(0, kShownBodyBytes));
        EXPECT_EQ(condition_of(server_.requests().back()), "If-None-Match: \"v1\"") << page;
        EXPECT_EQ(read_target(), kBytes) << page;
        const UniqueFd kept(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(read_track_origin(kept.get()), origin) << page;
        struct stat after {};
        ASSERT_EQ(::stat(target().c_str(), &after), 0);
        // The same inode and modification time show the refused page never touched the track.
        EXPECT_EQ(after.st_ino, before.st_ino) << page;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << page;
        expect_only_the_track();
    }
    // The server recovers: the new copy replaces the track.
    server_.set_copy(kNewBytes, "\"v2\"", false);
    EXPECT_TRUE(fetch_to_file(server_.url("/t.mp3"), target()).ok());
    EXPECT_EQ(read_target(), kNewBytes);
}

// A caller's finish step works on the judged body before it is recorded: the
// record names the file as the step left it, so the next fetch of the
// unchanged address moves nothing.
TEST_F(UnchangedTrack, FinishStepsRunBeforeTheRecord) {
    static constexpr std::string_view kAppended = "TAGa tag the step wrote";
    std::vector<std::string> seen;
    FileFetchOptions options;
    // The first step appends at the end through the fd it is given. A failed seek or a short write
    // turns errno into a failure through failed_file_step.
    options.finish_steps.push_back([&seen](int fd) -> std::optional<Failure> {
        seen.push_back("first");
        if (::lseek(fd, 0, SEEK_END) < 0 || ::write(fd, kAppended.data(), kAppended.size()) !=
                                                static_cast<ssize_t>(kAppended.size())) {
            return failed_file_step(errno);
        }
        return std::nullopt;
    });
    options.finish_steps.push_back([&seen](int) -> std::optional<Failure> {
        seen.push_back("second");
        return std::nullopt;
    });
    server_.set_copy(kBytes, "\"v1\"", false);
    const FileFetchResult first = fetch_to_file(server_.url("/t.mp3"), target(), options);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    // The saved file holds the body plus the appended tag, so the step ran on the file before it
    // was put in place.
    EXPECT_EQ(read_target(), kBytes + std::string(kAppended));

    const FileFetchResult again = fetch_to_file(server_.url("/t.mp3"), target(), options);
    EXPECT_TRUE(again.unchanged);
    EXPECT_EQ(again.bytes, 0u);
    EXPECT_EQ(seen.size(), 2u);  // nothing finished, nothing stepped on
    EXPECT_EQ(read_target(), kBytes + std::string(kAppended));
    expect_only_the_track();
}

// A run killed while the body is being finished: the next run judges the
// part file by its bytes. Untouched, it runs the steps again; as the steps
// left it, it goes on without them; cut halfway through a step, it is
// fetched again. No byte of a half-changed file ever becomes the track, and
// the track keeps its old bytes until the new ones are whole.
TEST_F(UnchangedTrack, ARunKilledWhileFinishingIsJudgedByItsBytes) {
    // Three kill points during finishing. Each row gives whether the next run fetches again and
    // how many steps it runs.
    enum class Kill { before_the_steps, inside_a_step, after_the_steps };
    struct Case {
        const char* name;
        Kill kill;
        bool fetched_again;
        int steps_run_after;
    };
    // If the part file is untouched, the body is kept and the step runs once. If five bytes of the
    // tag were written, the file is fetched anew and the step runs once. If the steps finished and
    // the kill came at the attribute, the file is put in place with no step run.
    const Case cases[] = {
        {"before the first step changed a byte", Kill::before_the_steps, false, 1},
        {"halfway through a step", Kill::inside_a_step, true, 1},
        {"after the last step", Kill::after_the_steps, false, 0},
    };
    static constexpr std::string_view kAppended = "TAGa tag the step wrote";
    // Appends to the end of fd; returns false on a failed seek or a short write.
    const auto append = [](int fd, std::string_view bytes) {
        return ::lseek(fd, 0, SEEK_END) >= 0 &&
               ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };
    for (const Case& c : cases) {
        // Saves v1 as the track, then moves the server to v2, so the child's conditional fetch
        // gets a new body.
        server_.set_copy(kBytes, "\"v1\"", false);
        ASSERT_TRUE(fetch_to_file(server_.url("/t.mp3"), target()).ok()) << c.name;
        server_.set_copy(kNewBytes, "\"v2\"", false);
        server_.serve_ranges();
        // The child fetches and kills itself with SIGKILL at the chosen point, so none of the
        // fetch's own cleanup runs; the parent then plays the next run.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            FileFetchOptions options;
            options.finish_steps.push_back([&](int fd) -> std::optional<Failure> {
                // Killed before the step writes any byte.
                if (c.kill == Kill::before_the_steps) {
                    ::kill(::getpid(), SIGKILL);
                }
                if (c.kill == Kill::inside_a_step) {
                    // Five bytes of the tag go in, then the kill leaves the part file half
                    // changed.
                    append(fd, kAppended.substr(0, 5));
                    ::kill(::getpid(), SIGKILL);
                }
                append(fd, kAppended);
                return std::nullopt;
            });
            if (c.kill == Kill::after_the_steps) {
                // The origin goes on after the steps and before the rename.
                options.set_attribute = [](int, const char*, const void*, size_t, int) {
                    ::kill(::getpid(), SIGKILL);
                    return 0;
                };
            }
            // _exit(2) is reached only if the fetch returned without being killed, which the
            // signal check in the parent then fails.
            fetch_to_file(server_.url("/t.mp3"), target(), options);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Death by SIGKILL proves the chosen kill point was reached.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name;
        // Whatever the kill point, the track on disk still holds v1.
        EXPECT_EQ(read_target(), kBytes) << c.name;

        int steps_run = 0;
        FileFetchOptions options;
        // The next run's step counts its calls and appends the tag, so a file finished twice would
        // end with the tag twice.
        options.finish_steps.push_back([&](int fd) -> std::optional<Failure> {
            ++steps_run;
            return append(fd, kAppended) ? std::nullopt
                                         : std::optional(failure_of(FailureKind::write_failed,
                                                                    {.system_error = errno}));
        });
        const std::size_t asked_before = server_.requests().size();
        const FileFetchResult next = fetch_to_file(server_.url("/t.mp3"), target(), options);
        ASSERT_TRUE(next.ok()) << c.name << ": " << ::testing::PrintToString(kind_of(next));
        // A fresh fetch moves the whole v2 body; reusing the part file moves none.
        EXPECT_EQ(next.bytes, c.fetched_again ? kNewBytes.size() : 0u) << c.name;
        EXPECT_EQ(server_.requests().size() > asked_before, c.fetched_again) << c.name;
        EXPECT_EQ(steps_run, c.steps_run_after) << c.name;
        // In every case the track ends as v2 plus exactly one tag.
        EXPECT_EQ(read_target(), kNewBytes + std::string(kAppended)) << c.name;
        expect_only_the_track();

        // Recorded as it was finished: the next fetch moves nothing.
        const FileFetchResult again = fetch_to_file(server_.url("/t.mp3"), target(), options);
        EXPECT_TRUE(again.unchanged) << c.name;
        EXPECT_EQ(again.bytes, 0u) << c.name;
        // Removing the track clears its record before the next case.
        fs::remove(target());
    }
}

// A step that fails leaves the track in place and records nothing.
TEST_F(UnchangedTrack, AFailedFinishStepReplacesNothing) {
    server_.set_copy(kBytes, "\"v1\"", false);
    ASSERT_TRUE(fetch_to_file(server_.url("/t.mp3"), target()).ok());
    server_.set_copy(kNewBytes, "\"v2\"", false);
    FileFetchOptions options;
    // The step fails with EIO without touching the file.
    options.finish_steps.push_back([](int) -> std::optional<Failure> {
        return failure_of(FailureKind::write_failed, {.system_error = EIO});
    });
    const FileFetchResult result = fetch_to_file(server_.url("/t.mp3"), target(), options);
    // The step's failure is returned as the fetch's own.
    EXPECT_EQ(kind_of(result), FailureKind::write_failed);
    EXPECT_EQ(result.failure->system_error, EIO);
    EXPECT_EQ(read_target(), kBytes);
    const UniqueFd kept(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
    const auto origin = read_track_origin(kept.get());
    ASSERT_TRUE(origin);
    // The record still names v1, so nothing of the failed v2 round was recorded.
    EXPECT_EQ(origin->validator.value, "\"v1\"");
    expect_only_the_track();  // the step may have changed the body: nothing is kept of it
}

}  // namespace
}  // namespace vx
