#include "skin_engine/skin_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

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
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > kMaxSkinFileBytes) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 16384> buffer{};
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        // The file may have grown since fstat.
        if (bytes.size() > kMaxSkinFileBytes) {
            return std::nullopt;
        }
    }
}

}  // namespace vx::skin
