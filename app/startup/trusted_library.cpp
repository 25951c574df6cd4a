/*
 * Checks an engine library before it is loaded: the folder is opened and inspected through its
 * descriptor, then the file is opened relative to that descriptor, so both checks apply to the
 * same folder even if its path is swapped meanwhile.
 */
#include "app/startup/trusted_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "text/unique_fd.h"

namespace vx {

bool is_trusted_entry(const struct stat& info, uid_t user) {
    const bool owned = info.st_uid == user || info.st_uid == 0;
    return owned && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool is_trusted_library(const std::filesystem::path& folder, std::string_view name) {
    const uid_t user = ::getuid();
    const UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // Any failure to open or stat the folder counts as untrusted.
    if (!folder_fd || ::fstat(folder_fd.get(), &info) != 0 || !is_trusted_entry(info, user)) {
        return false;
    }
    const std::string file_name(name);
    const UniqueFd file_fd(::openat(folder_fd.get(), file_name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file_fd && ::fstat(file_fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
           is_trusted_entry(info, user);
}

}  // namespace vx
