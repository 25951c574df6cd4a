#include "skin_engine/skin_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "text/read_all.h"
#include "text/trusted_file.h"
#include "text/unique_fd.h"

namespace vx::skin {

std::optional<std::string> read_skin_file(const char* path) {
    if (path == nullptr) {
        return std::nullopt;
    }
    // Non-blocking, so that a pipe at the name cannot hold the caller at open.
    const UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    // Checked on the descriptor that is then read, so that nothing can be
    // swapped in between: a file another user planted before ours could be
    // renamed over it is not ours, and neither is one that others may write.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 ||
        !trusted_hidden_file(info, ::geteuid(), keeps_owners_and_modes(fd.get())) ||
        static_cast<unsigned long long>(info.st_size) > kMaxSkinFileBytes) {
        return std::nullopt;
    }
    return read_all(fd.get(), kMaxSkinFileBytes);
}

}  // namespace vx::skin
