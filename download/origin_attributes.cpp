#include "download/origin_attributes.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "download/hidden_file.h"
#include "download/resume_headers.h"
#include "text/decimal_number.h"

namespace vx {
namespace {

constexpr const char* kOriginUrl = "user.xdg.origin.url";
constexpr const char* kAskedUrl = "user.vellumix.url";
constexpr const char* kEtag = "user.vellumix.etag";
constexpr const char* kLastModified = "user.vellumix.last-modified";
constexpr const char* kSize = "user.vellumix.size";
constexpr const char* kMtime = "user.vellumix.mtime";
// Larger values are none of ours (and no file system keeps them anyway).
constexpr std::size_t kMaxValueBytes = 64 * 1024;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

const char* validator_name(ValidatorKind kind) {
    return kind == ValidatorKind::etag ? kEtag : kLastModified;
}

FileTime mtime_of(const struct stat& facts) {
    return {.seconds = facts.st_mtim.tv_sec, .nanoseconds = facts.st_mtim.tv_nsec};
}

std::string format_time(const FileTime& time) {
    std::string nanoseconds = std::to_string(time.nanoseconds);
    nanoseconds.insert(0, 9 - std::min<std::size_t>(9, nanoseconds.size()), '0');
    return std::to_string(time.seconds) + "." + nanoseconds;
}

std::optional<FileTime> parse_time(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9) {
        return std::nullopt;
    }
    const auto seconds = parse_decimal<std::uint64_t>(text.substr(0, dot));
    const auto nanoseconds = parse_decimal<std::uint64_t>(text.substr(dot + 1));
    if (!seconds || !nanoseconds ||
        *nanoseconds >= static_cast<std::uint64_t>(kNanosecondsPerSecond) ||
        *seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return FileTime{.seconds = static_cast<std::int64_t>(*seconds),
                    .nanoseconds = static_cast<std::int64_t>(*nanoseconds)};
}

// The value of attribute `name`; none when it is missing or cannot be read.
std::optional<std::string> attribute(int fd, const char* name) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0 || static_cast<std::size_t>(size) > kMaxValueBytes) {
        return std::nullopt;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    // A value that grew since its size was asked for fails with ERANGE.
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// Whether `group` is the user's private group: the user's own group, named
// after the user, with nobody else in it. Under the common umask 002 every
// new file is writable by that group, and nobody else can write through it.
bool private_group(gid_t group, uid_t user) {
    std::vector<char> buffer(16 * 1024);
    struct passwd account {};
    struct passwd* found_account = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size() / 2, &found_account) != 0 ||
        found_account == nullptr || account.pw_gid != group) {
        return false;
    }
    struct group entry {};
    struct group* found_group = nullptr;
    char* const rest = buffer.data() + buffer.size() / 2;
    if (::getgrgid_r(group, &entry, rest, buffer.size() / 2, &found_group) != 0 ||
        found_group == nullptr || std::strcmp(entry.gr_name, account.pw_name) != 0) {
        return false;
    }
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::strcmp(*member, account.pw_name) != 0) {
            return false;
        }
    }
    return true;
}

// A track only the user could have written since it was saved: the record on
// a file that others may write (or reach through another link) may have been
// rewritten with it, and a 304 would then keep their bytes.
bool users_own_track(int fd, struct stat& facts) {
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_nlink != 1) {
        return false;
    }
    if (!keeps_owners_and_modes(fd)) {
        return true;
    }
    const uid_t user = ::geteuid();
    if (facts.st_uid != user || (facts.st_mode & S_IWOTH) != 0) {
        return false;
    }
    return (facts.st_mode & S_IWGRP) == 0 || private_group(facts.st_gid, user);
}

}  // namespace

std::optional<TrackValidator> track_validator(std::optional<std::string_view> etag,
                                              std::optional<std::string_view> last_modified) {
    // The same choice a resume makes for If-Range; only the kind is added.
    auto value = resume_validator(etag, last_modified);
    if (!value) {
        return std::nullopt;
    }
    const bool from_etag = etag && *etag == *value;
    return TrackValidator{.kind = from_etag ? ValidatorKind::etag : ValidatorKind::last_modified,
                          .value = std::move(*value)};
}

std::optional<TrackValidator> validator_from_if_range(std::string_view if_range) {
    return if_range.starts_with('"') ? track_validator(if_range, std::nullopt)
                                     : track_validator(std::nullopt, if_range);
}

int record_track_origin(int fd, std::string_view origin_url, std::string_view asked_url,
                        const TrackValidator& validator, SetAttribute set) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) {
        return errno;
    }
    // A record of the other kind, from an earlier body, must not stay beside
    // this one.
    const char* other = validator_name(
        validator.kind == ValidatorKind::etag ? ValidatorKind::last_modified : ValidatorKind::etag);
    if (::fremovexattr(fd, other) != 0 && errno != ENODATA) {
        return errno;
    }
    const std::string size = std::to_string(facts.st_size);
    const std::string mtime = format_time(mtime_of(facts));
    const std::pair<const char*, std::string_view> values[] = {
        {kOriginUrl, origin_url},
        {kAskedUrl, asked_url},
        {validator_name(validator.kind), validator.value},
        {kSize, size},
        {kMtime, mtime},
    };
    std::vector<const char*> set_so_far;
    for (const auto& [name, value] : values) {
        if (set(fd, name, value.data(), value.size(), 0) != 0) {
            const int error = errno;
            for (const char* done : set_so_far) {
                ::fremovexattr(fd, done);
            }
            return error;
        }
        set_so_far.push_back(name);
    }
    return 0;
}

void remove_track_origin(int fd) {
    for (const char* name : {kOriginUrl, kAskedUrl, validator_name(ValidatorKind::etag),
                             validator_name(ValidatorKind::last_modified), kSize, kMtime}) {
        ::fremovexattr(fd, name);
    }
}

std::optional<TrackOrigin> read_track_origin(int fd) {
    auto origin_url = attribute(fd, kOriginUrl);
    auto asked_url = attribute(fd, kAskedUrl);
    auto etag = attribute(fd, kEtag);
    auto last_modified = attribute(fd, kLastModified);
    const auto size = attribute(fd, kSize);
    const auto mtime = attribute(fd, kMtime);
    if (!origin_url || !asked_url || !size || !mtime ||
        etag.has_value() == last_modified.has_value()) {
        return std::nullopt;
    }
    // What goes back into a header line passes the same test it passed when
    // it came in.
    auto validator =
        etag ? track_validator(*etag, std::nullopt) : track_validator(std::nullopt, *last_modified);
    const auto size_value = parse_decimal<std::uint64_t>(*size);
    const auto mtime_value = parse_time(*mtime);
    if (!validator || !size_value || !mtime_value) {
        return std::nullopt;
    }
    return TrackOrigin{.origin_url = std::move(*origin_url),
                       .asked_url = std::move(*asked_url),
                       .validator = std::move(*validator),
                       .size = *size_value,
                       .mtime = *mtime_value};
}

std::optional<std::string> conditional_header(const TrackOrigin& stored, std::uint64_t size,
                                              const FileTime& mtime, std::string_view row_url) {
    if (stored.size != size || !(stored.mtime == mtime) || stored.asked_url != row_url) {
        return std::nullopt;
    }
    const std::string_view name =
        stored.validator.kind == ValidatorKind::etag ? "If-None-Match: " : "If-Modified-Since: ";
    return std::string(name) + stored.validator.value;
}

std::optional<std::string> conditional_header_for(const std::filesystem::path& track,
                                                  std::string_view row_url) {
    const UniqueFd fd(::open(track.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat facts {};
    if (!fd || !users_own_track(fd.get(), facts)) {
        return std::nullopt;
    }
    const auto stored = read_track_origin(fd.get());
    if (!stored) {
        return std::nullopt;
    }
    return conditional_header(*stored, static_cast<std::uint64_t>(facts.st_size), mtime_of(facts),
                              row_url);
}

}  // namespace vx
