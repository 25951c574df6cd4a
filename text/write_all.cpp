#include "text/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace vx {

WriteAllResult write_all(int fd, std::string_view bytes) noexcept {
    WriteAllResult result;
    while (result.written < bytes.size()) {
        const ssize_t done =
            ::write(fd, bytes.data() + result.written, bytes.size() - result.written);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // A write that takes nothing of a non-empty buffer would loop for ever.
            result.error = done < 0 ? errno : EIO;
            errno = result.error;
            return result;
        }
        result.written += static_cast<std::size_t>(done);
    }
    return result;
}

}  // namespace vx
