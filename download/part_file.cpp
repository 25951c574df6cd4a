#include "download/part_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "download/hidden_file.h"

namespace vx {
namespace {

PartFileOpening failed_opening(int error) {
    return PartFileOpening{
        .file = std::nullopt,
        .failure = failure_of(FailureKind::write_failed, {.system_error = error})};
}

}  // namespace

std::filesystem::path part_file_path(const std::filesystem::path& target) {
    return hidden_sibling(target, kPartSuffix);
}

PartFileOpening PartFile::open(const std::filesystem::path& target) {
    return open(target, target);
}

PartFileOpening PartFile::open(const std::filesystem::path& target,
                               const std::filesystem::path& stand_in) {
    const std::filesystem::path path = part_file_path(stand_in);
    // Opening races with a transfer that moves its finished part file into place.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // Only a file of ours is used; anything else planted at the name is
        // removed or passed over. The finished file gets its usual mode when
        // it is moved into place.
        HiddenFileOpening hidden = open_hidden_file(path);
        if (!hidden.ok()) {
            return failed_opening(hidden.error);
        }
        UniqueFd fd = std::move(hidden.fd);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                return PartFileOpening{.file = std::nullopt,
                                       .failure = failure_of(FailureKind::target_busy)};
            }
            return failed_opening(errno);
        }
        // The holder of the lock may have moved its finished file into place
        // between our open and our lock: then this is the finished file.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0) {
            return failed_opening(errno);
        }
        if (::lstat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            continue;
        }
        // Kept bytes are appended to.
        if (::lseek(fd.get(), 0, SEEK_END) < 0) {
            return failed_opening(errno);
        }
        PartFileOpening opening;
        opening.file.emplace(
            PartFile(std::move(fd), target, path, static_cast<std::uint64_t>(opened.st_size)));
        return opening;
    }
    return failed_opening(0);  // it kept changing while it was opened
}

PartFile::PartFile(UniqueFd fd, std::filesystem::path target, std::filesystem::path path,
                   std::uint64_t size)
    : fd_(std::move(fd)), target_(std::move(target)), path_(std::move(path)), size_(size) {}

bool PartFile::keep_first(std::uint64_t length) {
    if (length > size_) {
        error_ = EINVAL;
        return false;
    }
    // A file already that long is left alone: truncating an empty one makes
    // some file systems write the whole new body out as soon as it is closed.
    if (length < size_ && ::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) {
        error_ = errno;
        return false;
    }
    if (::lseek(fd_.get(), static_cast<off_t>(length), SEEK_SET) < 0) {
        error_ = errno;
        return false;
    }
    size_ = length;
    return true;
}

bool PartFile::append(const char* data, std::size_t length) {
    const WriteAllResult written = write_all(fd_.get(), std::string_view(data, length));
    // What did go out stays counted: size() is what is on disk.
    size_ += written.written;
    if (!written.ok()) {
        error_ = written.error;
        return false;
    }
    return true;
}

std::optional<std::uint64_t> PartFile::free_bytes() const {
    struct statvfs space {};
    if (::fstatvfs(fd_.get(), &space) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

bool PartFile::seal() {
    if (const int error = seal_track_file(fd_.get(), path_); error != 0) {
        error_ = error;
        return false;
    }
    return true;
}

bool PartFile::commit() {
    // Renamed while still locked, so that no other transfer takes the name
    // between the rename and the unlock.
    const TrackFileMove moved = move_track_file(fd_.get(), path_, target_);
    if (!moved.ok()) {
        error_ = moved.replaced ? EIO : moved.error;
        replaced_ = moved.replaced;
        return false;
    }
    fd_.reset();
    return true;
}

void PartFile::discard() {
    remove_hidden_file(path_);
    fd_.reset();
}

}  // namespace vx
