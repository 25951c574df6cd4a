#pragma once

// Whether a folder's file system keeps user extended attributes, for the
// checks that only hold where it does (tmpfs before Linux 6.6 does not).

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "text/unique_fd.h"

namespace vx::testing {

inline bool user_attributes_work(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / "attribute-probe";
    const UniqueFd fd(::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    const bool works = fd && ::fsetxattr(fd.get(), "user.probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return works;
}

}  // namespace vx::testing
