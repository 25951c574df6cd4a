#pragma once

// Reading a whole small file from a descriptor, with a ceiling: read(2) may
// give less than asked or be interrupted, and a file may grow while it is read.
// Header-only, so that the skin engine's library can use it without linking
// the text library.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

namespace vx {

// Everything up to the end of the file; nothing when a read fails or the file
// holds more than `max_bytes`.
inline std::optional<std::string> read_all(int fd, std::size_t max_bytes) {
    std::string bytes;
    std::array<char, 16384> buffer{};
    while (bytes.size() <= max_bytes) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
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
    }
    return std::nullopt;
}

}  // namespace vx
