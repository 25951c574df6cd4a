/*
 * Computes a BodyMark by reading the open file from byte 0 in 64 KiB pieces with pread, chaining
 * each piece's stable_hash from the hash so far.
 */
#include "download/body_mark.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "text/stable_hash.h"

namespace vx {

std::optional<BodyMark> mark_of_body(int fd) {
    std::array<char, 64 * 1024> piece{};
    BodyMark mark{.size = 0, .hash = kStableHashStart};
    for (;;) {
        // The running size is also the read offset, so each pread carries on where the last ended
        // and the descriptor's own offset is left alone.
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(mark.size));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return mark;
        }
        mark.hash =
            stable_hash(std::string_view(piece.data(), static_cast<std::size_t>(got)), mark.hash);
        mark.size += static_cast<std::uint64_t>(got);
    }
}

}  // namespace vx
