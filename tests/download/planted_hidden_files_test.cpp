// Whatever a neighbour plants at a track's hidden names (a named pipe, a link,
// a file of their own or one others may write, a hard link) is never followed,
// read, blocked on or resumed by a real fetch: it costs the track at most a
// clear failure, and the next fetch goes on.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "download/control_file.h"
#include "download/file_fetch.h"
#include "download/hidden_file.h"
#include "download/part_file.h"
#include "tests/http/raw_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::RawServer;

constexpr uid_t kNobody = 65534;
const std::string kNeighbours = "the neighbour's bytes, which nobody may change";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string track_body() {
    return test::mp3_body(1000, 11);
}

struct Planting {
    std::string name;
    // Plants at `at`; `outside` is a file of the neighbour's in another folder.
    std::function<bool(const fs::path& at, const fs::path& outside)> plant;
    bool fifo = false;
    bool needs_root = false;
    // Another user's entry at a hidden name is theirs: it stays, and the
    // track's hidden files take names of the user's own.
    bool stays = false;
};

bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

class PlantedHiddenFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.empty());
        music_ = folder_ / "music";
        neighbour_ = folder_ / "neighbour";
        fs::create_directory(music_);
        fs::create_directory(neighbour_);
    }

    fs::path target() const { return music_ / "track.mp3"; }

    testing::TempFolder temp_;
    const fs::path folder_ = temp_.path();
    fs::path music_;
    fs::path neighbour_;
};

TEST_F(PlantedHiddenFiles, AreNeverFollowedReadOrResumed) {
    const std::string body = track_body();
    RawServer server([&body](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "ETag: \"v1\"\r\n", body));
        }
    });
    // What a planted regular file holds: bytes that would resume (at the part
    // file's name) or a trusted-looking control file (at its name).
    const auto planted_bytes = [&](const fs::path& at) {
        return at.string().ends_with(".part")
                   ? std::string(400, 'P')
                   : serialise_control({.asked_url = server.url("/t.mp3"),
                                        .reached_url = server.url("/t.mp3"),
                                        .validator = "\"v1\"",
                                        .total = 1000,
                                        .held = {{0, 400}}});
    };
    const Planting plantings[] = {
        {"a named pipe", [](const fs::path& at, const fs::path&) { return testing::make_fifo(at); },
         true},
        {"a link to the neighbour's file",
         [](const fs::path& at, const fs::path& outside) {
             std::error_code error;
             fs::create_symlink(outside, at, error);
             return !error;
         }},
        {"a dangling link",
         [](const fs::path& at, const fs::path& outside) {
             std::error_code error;
             fs::create_symlink(outside.string() + ".gone", at, error);
             return !error;
         }},
        {"a file of another owner",
         [&](const fs::path& at, const fs::path&) {
             return write_file(at, planted_bytes(at)) && ::chown(at.c_str(), kNobody, kNobody) == 0;
         },
         false, true, true},
        {"a file others may write",
         [&](const fs::path& at, const fs::path&) {
             return write_file(at, planted_bytes(at)) && ::chmod(at.c_str(), 0664) == 0;
         }},
        {"a hard link to the neighbour's file",
         [](const fs::path& at, const fs::path& outside) {
             return ::link(outside.c_str(), at.c_str()) == 0;
         }},
    };
    const auto part = part_file_path(target());
    const auto control = control_file_path(target());
    for (const Planting& planting : plantings) {
        if (planting.needs_root && ::geteuid() != 0) {
            continue;  // only root can hand a file to another owner
        }
        for (const fs::path& at : {part, control}) {
            const std::string name = planting.name + " at " + at.filename().string();
            const fs::path outside = neighbour_ / "file";
            ASSERT_TRUE(write_file(outside, kNeighbours)) << name;
            // The other hidden file is ours and fits what is planted, so that
            // trusting the planted one would resume.
            if (at == part) {
                ASSERT_TRUE(write_file(control, planted_bytes(control))) << name;
                ::chmod(control.c_str(), 0600);
            } else {
                ASSERT_TRUE(write_file(part, std::string(400, 'P'))) << name;
                ::chmod(part.c_str(), 0600);
            }
            ASSERT_TRUE(planting.plant(at, outside)) << name;
            std::optional<testing::FifoWatch> watch;
            if (planting.fifo) {
                watch.emplace(at, std::chrono::seconds(5));
            }
            const FileFetchResult result = fetch_to_file(server.url("/t.mp3"), target());
            if (watch) {
                EXPECT_FALSE(watch->step_done()) << name << ": the fetch waited on the pipe";
            }
            // The planted entry was taken away and the track fetched whole,
            // from its first byte.
            EXPECT_TRUE(result.ok()) << name;
            EXPECT_EQ(read_file(target()), body) << name;
            ASSERT_FALSE(server.requests().empty()) << name;
            EXPECT_EQ(server.requests().back().find("Range:"), std::string::npos) << name;
            struct stat facts {};
            ASSERT_EQ(::lstat(target().c_str(), &facts), 0) << name;
            EXPECT_TRUE(S_ISREG(facts.st_mode)) << name;
            EXPECT_EQ(facts.st_uid, ::geteuid()) << name;
            EXPECT_EQ(facts.st_nlink, 1u) << name;
            EXPECT_EQ(facts.st_mode & 0777, usual_file_mode()) << name;
            // The neighbour's file is as it was.
            EXPECT_EQ(read_file(outside), kNeighbours) << name;
            const bool theirs_stays = planting.stays;
            if (theirs_stays) {
                struct stat theirs {};
                ASSERT_EQ(::lstat(at.c_str(), &theirs), 0) << name;
                EXPECT_EQ(theirs.st_uid, kNobody) << name;
                EXPECT_EQ(read_file(at), planted_bytes(at)) << name;
            }
            for (const auto& entry : fs::directory_iterator(music_)) {
                // Beside theirs, our own files at the plain names are no longer looked at.
                if (theirs_stays && (entry.path() == part || entry.path() == control)) {
                    continue;
                }
                EXPECT_EQ(entry.path(), target()) << name << ": leftover " << entry.path();
            }
            fs::remove_all(music_);
            fs::create_directory(music_);
            fs::remove_all(neighbour_);
            fs::create_directory(neighbour_);
        }
    }
}

// Where the planted entry cannot be taken away (a folder whose owner keeps it
// there), the track fails with a reason at once, and the next track goes on.
TEST_F(PlantedHiddenFiles, OneThatCannotBeRemovedFailsItsTrackOnly) {
    fs::create_directory(control_file_path(target()));
    fs::create_directory(control_file_path(target()) / "kept");
    RawServer server([](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "ETag: \"v1\"\r\n", track_body()));
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const FileFetchResult blocked = fetch_to_file(server.url("/t.mp3"), target());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(blocked.ok());
    EXPECT_EQ(kind_of(blocked), FailureKind::write_failed);
    EXPECT_FALSE(fs::exists(target()));

    const FileFetchResult next = fetch_to_file(server.url("/u.mp3"), music_ / "next.mp3");
    EXPECT_TRUE(next.ok());
    EXPECT_EQ(read_file(music_ / "next.mp3"), track_body());
}

}  // namespace
}  // namespace vx
