#include "download/hidden_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vx {
namespace {

// A name someone else holds is passed over for the next: a neighbour's entry
// at one name must not keep the user's downloads out of the folder.
constexpr int kPrivateNames = 4;

std::string private_name(int attempt) {
    std::string name = ".vellumix-" + std::to_string(::geteuid());
    return attempt == 0 ? name : name + "-" + std::to_string(attempt);
}

// Ours to keep hidden files in: a real folder of the user's, which nobody
// else may enter.
bool trusted_private_folder(int fd) {
    struct stat facts {};
    return ::fstat(fd, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() &&
           (facts.st_mode & 07777) == 0700;
}

}  // namespace

bool open_to_others(int folder_fd) {
    struct stat facts {};
    return ::fstat(folder_fd, &facts) == 0 && (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
           (facts.st_mode & S_ISVTX) == 0;
}

HiddenFolder::HiddenFolder(const std::filesystem::path& target) : stand_in_(target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const UniqueFd tracks(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!tracks || !open_to_others(tracks.get())) {
        return;  // beside the track; a missing folder fails where the part file is made
    }
    for (int attempt = 0; attempt < kPrivateNames; ++attempt) {
        const std::string name = private_name(attempt);
        if (::mkdirat(tracks.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            error_ = errno;
            return;
        }
        UniqueFd fd(
            ::openat(tracks.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd && trusted_private_folder(fd.get())) {
            stand_in_ = std::filesystem::path("/proc/self/fd") / std::to_string(fd.get()) /
                        target.filename();
            folder_fd_ = std::move(fd);
            return;
        }
    }
    error_ = EEXIST;  // others hold every name for it
}

}  // namespace vx
