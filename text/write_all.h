#pragma once

// Writing a whole buffer to a file descriptor: write(2) may take less than it
// is given, or be interrupted by a signal.

#include <cstddef>
#include <string_view>

namespace vx {

struct WriteAllResult {
    std::size_t written = 0;  // bytes that did go out, also when a later write failed
    int error = 0;            // the errno of the write that failed; 0 when all went out

    bool ok() const noexcept { return error == 0; }
};

WriteAllResult write_all(int fd, std::string_view bytes) noexcept;

}  // namespace vx
