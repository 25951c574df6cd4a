/*
 * Checks that a finished track carries a record of where it came from, kept in user extended
 * attributes. conditional_header_for must give a conditional request header only while that record
 * still matches the file. The fixture picks a folder whose file system keeps user attributes.
 * save_track follows the order a finished fetch uses: write the part file, record_track_origin,
 * seal_track_file, move_track_file. Tests then change, damage or partly refuse the record and
 * expect no header. The pure track_validator and conditional_header are also checked on plain
 * values.
 */
#include "download/origin_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "download/hidden_file.h"
#include "tests/support/temp_folder.h"
#include "text/outcome.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The address the row asked for; only this one may lead to a conditional request.
constexpr std::string_view kRowUrl = "http://127.0.0.1:8588/media/a1b2.mp3";
// The address the body came from after a redirect; it is recorded but not matched.
constexpr std::string_view kCdnUrl = "http://127.0.0.2:9000/cdn/a1b2.mp3";
// A strong ETag: quoted and without a W/ prefix.
constexpr std::string_view kEtag = "\"5f3-abc\"";
constexpr std::string_view kDate = "Tue, 01 Dec 2026 10:00:00 GMT";
// Its size is recorded, so appending to the file later must void the record.
constexpr std::string_view kBody = "ID3 the track's bytes";

// Sets one user attribute on a probe file; the probe is unlinked whether or not that worked.
bool user_attributes_work(const fs::path& folder) {
    const fs::path probe = folder / "attribute-probe";
    const UniqueFd fd(::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    const bool works = fd && ::fsetxattr(fd.get(), "user.probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return works;
}

// The names under user.xdg and user.vellumix that `path` carries.
std::vector<std::string> our_attributes(const fs::path& path) {
    std::string names(64 * 1024, '\0');
    // llistxattr does not follow a symlink and fills the buffer with names, each ending in NUL; on
    // failure it returns -1, and the loop then does not run.
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    std::vector<std::string> ours;
    for (std::size_t i = 0; size > 0 && i < static_cast<std::size_t>(size);) {
        const std::string name(names.c_str() + i);
        if (name.starts_with("user.xdg.") || name.starts_with("user.vellumix.")) {
            ours.push_back(name);
        }
        // Steps past the name and its NUL to the next name.
        i += name.size() + 1;
    }
    return ours;
}

// Refuses the `refused`-th attribute it is asked to set (counting from 1).
int g_set_calls = 0;
int g_refused_call = 0;
// Has the same arguments as fsetxattr and fails the way it does, with -1 and ENOSPC in errno.
int refusing_setter(int fd, const char* name, const void* value, std::size_t size, int flags) {
    // The counter starts from 0 and is raised first, so refused = 1 refuses the very first call.
    if (++g_set_calls == g_refused_call) {
        errno = ENOSPC;
        return -1;
    }
    return ::fsetxattr(fd, name, value, size, flags);
}

class OriginAttributesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary folder when its file system keeps user attributes
        // (tmpfs before Linux 6.6 does not), else one in the build tree.
        if (user_attributes_work(temp_.path())) {
            folder_ = temp_.path();
        } else {
            // The process id keeps folders of runs side by side apart.
            folder_ = fs::path(VX_SCRATCH_FOLDER) / ("origin-" + std::to_string(::getpid()));
            fs::create_directories(folder_);
            // Only a scratch folder is removed in TearDown.
            scratch_ = true;
            if (!user_attributes_work(folder_)) {
                GTEST_SKIP() << "no file system here keeps user extended attributes";
            }
        }
        part_ = folder_ / ".track.mp3.part";
        track_ = folder_ / "track.mp3";
    }
    void TearDown() override {
        if (scratch_) {
            std::error_code ignored;
            // The error_code form keeps a failed removal from throwing during teardown.
            fs::remove_all(folder_, ignored);
        }
    }

    // Downloads "the track": the body goes into a fresh part file, gets its
    // record and is moved into place, the way a finished fetch does it.
    Outcome save_track(const TrackValidator& validator, std::string_view origin = kCdnUrl,
                       std::string_view asked = kRowUrl, SetAttribute set = ::fsetxattr) {
        HiddenFileOpening part = open_hidden_file(part_);
        if (!part.ok() || !write_all(part.fd.get(), kBody).ok()) {
            return Outcome::failure("cannot write the part file");
        }
        // A body without its record stays a part file here, to be looked at.
        if (const int error = record_track_origin(part.fd.get(), origin, asked, validator, set);
            error != 0) {
            return Outcome::failure("record: errno " + std::to_string(error));
        }
        if (seal_track_file(part.fd.get(), part_) != 0) {
            return Outcome::failure("cannot seal the part file");
        }
        const TrackFileMove moved = move_track_file(part.fd.get(), part_, track_);
        return moved.ok() ? Outcome::success() : Outcome::failure("cannot move the track");
    }

    testing::TempFolder temp_;
    fs::path folder_;
    bool scratch_ = false;
    fs::path part_;
    fs::path track_;
};

TEST_F(OriginAttributesTest, AnUnchangedTrackIsAskedForConditionally) {
    struct Case {
        TrackValidator validator;
        std::string header;
    };
    // Each validator kind leads to its own header, carrying the value unchanged.
    const Case cases[] = {
        {{ValidatorKind::etag, std::string(kEtag)}, "If-None-Match: " + std::string(kEtag)},
        {{ValidatorKind::last_modified, std::string(kDate)},
         "If-Modified-Since: " + std::string(kDate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const Outcome saved = save_track(c.validator);
        ASSERT_TRUE(saved.ok) << saved.reason;
        EXPECT_EQ(conditional_header_for(track_, kRowUrl), c.header);

        // The recorded size and mtime are those of the file as it stands after the move.
        struct stat facts {};
        ASSERT_EQ(::stat(track_.c_str(), &facts), 0);
        const UniqueFd fd(::open(track_.c_str(), O_RDONLY | O_CLOEXEC));
        const TrackOrigin expected{
            .origin_url = std::string(kCdnUrl),
            .asked_url = std::string(kRowUrl),
            .validator = c.validator,
            .size = kBody.size(),
            .mtime = {.seconds = facts.st_mtim.tv_sec, .nanoseconds = facts.st_mtim.tv_nsec}};
        EXPECT_EQ(read_track_origin(fd.get()), expected);
    }
}

TEST_F(OriginAttributesTest, OnlyTheSameRowAddressAsksConditionally) {
    // The body came through a redirect: the next try still asks by the row's
    // address, and the address it came from is not the row's.
    ASSERT_TRUE(save_track({ValidatorKind::etag, std::string(kEtag)}).ok);
    // Matched against the row's address, not the address the body came from.
    EXPECT_TRUE(conditional_header_for(track_, kRowUrl));
    EXPECT_FALSE(conditional_header_for(track_, kCdnUrl));
    EXPECT_FALSE(conditional_header_for(track_, "http://127.0.0.1:8588/media/other.mp3"));
    // An empty address never matches.
    EXPECT_FALSE(conditional_header_for(track_, ""));
}

// Each change must stop the file from being trusted as unchanged.
TEST_F(OriginAttributesTest, AFileChangedOrDamagedSinceIsNeverTrustedAsUnchanged) {
    struct Case {
        std::string_view name;
        std::function<void(const fs::path& track)> change;
    };
    const Case cases[] = {
        {"appended_to",
         [](const fs::path& track) {
             const UniqueFd fd(::open(track.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
             write_all(fd.get(), "tag");
         }},
        {"rewritten_in_place_same_size",
         [](const fs::path& track) {
             const UniqueFd fd(::open(track.c_str(), O_WRONLY | O_CLOEXEC));
             write_all(fd.get(), "X");
             // Keeps the size but sets a different mtime; UTIME_OMIT leaves the access time alone.
             const struct timespec later[2] = {{0, UTIME_OMIT}, {4000000000, 0}};
             ::futimens(fd.get(), later);
         }},
        {"removed", [](const fs::path& track) { fs::remove(track); }},
        {"replaced_by_a_link_to_itself",
         [](const fs::path& track) {
             const fs::path kept = track.parent_path() / "kept.mp3";
             fs::rename(track, kept);
             fs::create_symlink(kept, track);
         }},
        {"size_record_lost",
         [](const fs::path& track) { ::removexattr(track.c_str(), "user.vellumix.size"); }},
        {"size_record_damaged",
         [](const fs::path& track) {
             ::setxattr(track.c_str(), "user.vellumix.size", "21x", 3, 0);
         }},
        {"mtime_record_damaged",
         [](const fs::path& track) {
             ::setxattr(track.c_str(), "user.vellumix.mtime", "12.5", 4, 0);
         }},
        {"validator_with_a_line_break",
         [](const fs::path& track) {
             // A CR LF inside the stored value must never reach a header line.
             constexpr std::string_view kInjected = "\"a\"\r\nX-Evil: 1";
             ::setxattr(track.c_str(), "user.vellumix.etag", kInjected.data(), kInjected.size(), 0);
         }},
        {"validator_of_both_kinds",
         [](const fs::path& track) {
             ::setxattr(track.c_str(), "user.vellumix.last-modified", kDate.data(), kDate.size(),
                        0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ASSERT_TRUE(save_track({ValidatorKind::etag, std::string(kEtag)}).ok);
        // The header is present before the change, so the change is what takes it away.
        ASSERT_TRUE(conditional_header_for(track_, kRowUrl));
        c.change(track_);
        EXPECT_EQ(conditional_header_for(track_, kRowUrl), std::nullopt);
        std::error_code ignored;
        // Each case starts from nothing; kept.mp3 exists only after the symlink case.
        fs::remove(track_, ignored);
        fs::remove(folder_ / "kept.mp3", ignored);
    }
}

TEST_F(OriginAttributesTest, ANewRecordReplacesOneOfTheOtherKind) {
    ASSERT_TRUE(save_track({ValidatorKind::etag, std::string(kEtag)}).ok);
    // The same file gets a new record (a body that came without an ETag).
    const UniqueFd fd(::open(track_.c_str(), O_RDWR | O_CLOEXEC));
    // A later record with the other validator kind replaces the old one; a leftover ETag would
    // otherwise leave both kinds present.
    ASSERT_EQ(record_track_origin(fd.get(), kRowUrl, kRowUrl,
                                  {ValidatorKind::last_modified, std::string(kDate)}),
              0);
    EXPECT_EQ(conditional_header_for(track_, kRowUrl), "If-Modified-Since: " + std::string(kDate));
}

TEST_F(OriginAttributesTest, AFileSystemThatRefusesLeavesNoHalfRecord) {
    // Each of the five attributes in turn is the one refused.
    for (int refused = 1; refused <= 5; ++refused) {
        SCOPED_TRACE(refused);
        g_set_calls = 0;
        g_refused_call = refused;
        const Outcome saved = save_track({ValidatorKind::etag, std::string(kEtag)}, kCdnUrl,
                                         kRowUrl, refusing_setter);
        EXPECT_FALSE(saved.ok);
        // The refused call's errno comes back.
        EXPECT_EQ(saved.reason, "record: errno " + std::to_string(ENOSPC));
        ASSERT_TRUE(fs::exists(part_));
        // No attribute under either prefix remains; the part file stays, as save_track leaves it
        // on a failed record.
        EXPECT_EQ(our_attributes(part_), std::vector<std::string>{});
        EXPECT_EQ(conditional_header_for(part_, kRowUrl), std::nullopt);
        fs::remove(part_);
    }
}

TEST_F(OriginAttributesTest, AnAddressTooLongToKeepLeavesNoRecord) {
    // More than a hundred thousand bytes; recording must fail as a whole and leave no attribute
    // behind.
    const std::string long_url = std::string(kRowUrl) + "?" + std::string(100000, 'q');
    const Outcome saved = save_track({ValidatorKind::etag, std::string(kEtag)}, kCdnUrl, long_url);
    EXPECT_FALSE(saved.ok);
    ASSERT_TRUE(fs::exists(part_));
    EXPECT_EQ(our_attributes(part_), std::vector<std::string>{});
}

TEST(TrackValidator, PrefersAStrongEtag) {
    const auto etag = [](std::string_view value) {
        return TrackValidator{ValidatorKind::etag, std::string(value)};
    };
    const auto date = [](std::string_view value) {
        return TrackValidator{ValidatorKind::last_modified, std::string(value)};
    };
    EXPECT_EQ(track_validator(kEtag, kDate), etag(kEtag));
    // A weak ETag is skipped in favour of the date; with no date, no validator is given.
    EXPECT_EQ(track_validator("W/\"weak\"", kDate), date(kDate));
    EXPECT_EQ(track_validator("W/\"weak\"", std::nullopt), std::nullopt);
    // An ETag holding a line break is refused in favour of the date.
    EXPECT_EQ(track_validator("\"a\"\r\nX: y", kDate), date(kDate));
    EXPECT_EQ(track_validator(std::nullopt, std::nullopt), std::nullopt);
    // Empty values count as missing.
    EXPECT_EQ(track_validator("", ""), std::nullopt);
}

TEST(ConditionalHeader, NeedsSizeTimeAndAddressAllEqual) {
    const TrackOrigin stored{.origin_url = std::string(kCdnUrl),
                             .asked_url = std::string(kRowUrl),
                             .validator = {ValidatorKind::etag, std::string(kEtag)},
                             .size = 100,
                             .mtime = {.seconds = 50, .nanoseconds = 7}};
    // Size, mtime seconds, mtime nanoseconds and address must all equal the stored values; a
    // change in any one alone refuses.
    EXPECT_TRUE(conditional_header(stored, 100, {50, 7}, kRowUrl));
    EXPECT_FALSE(conditional_header(stored, 101, {50, 7}, kRowUrl));
    EXPECT_FALSE(conditional_header(stored, 100, {50, 8}, kRowUrl));
    EXPECT_FALSE(conditional_header(stored, 100, {51, 7}, kRowUrl));
    EXPECT_FALSE(conditional_header(stored, 100, {50, 7}, kCdnUrl));
}

}  // namespace
}  // namespace vx
