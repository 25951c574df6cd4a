#include "app/core/places/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "text/stable_hash.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The folder as the file system names it, so that two spellings of one
// folder share a lock.
fs::path resolved_folder(const fs::path& folder) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, error), error);
    return error ? folder.lexically_normal() : resolved;
}

}  // namespace

fs::path FolderClaim::lock_path(const fs::path& locks_dir, const fs::path& folder) {
    char name[40];
    std::snprintf(name, sizeof name, "folder-%016llx.lock",
                  static_cast<unsigned long long>(stable_hash(resolved_folder(folder).string())));
    return locks_dir / name;
}

FolderClaim::FolderClaim(const fs::path& locks_dir, const fs::path& folder) {
    if (locks_dir.empty() || !locks_dir.is_absolute()) {
        return;
    }
    std::error_code error;
    if (fs::create_directories(locks_dir, error)) {
        fs::permissions(locks_dir, fs::perms::owner_all, error);
    }
    const fs::path path = lock_path(locks_dir, folder);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    // Only a private regular file of ours counts: one planted by someone
    // else could be held by them for ever.
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return;
    }
    int locked = -1;
    do {
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        result_ = Result::taken;
    } else if (errno == EWOULDBLOCK) {
        result_ = Result::held;
    }
}

FolderClaim::~FolderClaim() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

fs::path locks_dir_of(const fs::path& data_dir) {
    return data_dir.empty() ? fs::path() : data_dir / "locks";
}

}  // namespace vx
