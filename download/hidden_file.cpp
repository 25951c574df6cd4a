#include "download/hidden_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "download/hidden_names.h"
#include "text/read_all.h"

namespace vx {
namespace {

constexpr mode_t kFallbackUmask = 022;

enum class Look { missing, trusted, untrusted, failed };

struct Looked {
    Look look = Look::failed;
    UniqueFd fd;
    int error = 0;
};

// What a failed open says about the entry. Gone since the look (raced): as
// good as missing. Not ours to open, or swapped for a link, a directory or a
// leased file: not ours to use. Anything else (no descriptors left, an I/O
// error) says nothing about the entry, whose bytes may well be ours and are
// not to be thrown away.
Look open_refusal(int error) {
    switch (error) {
        case ENOENT:
            return Look::missing;
        case EACCES:
        case EPERM:
        case ELOOP:
        case ENXIO:
        case EISDIR:
        case ETXTBSY:
        case EWOULDBLOCK:
            return Look::untrusted;
        default:
            return Look::failed;
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Looks at the entry at `path` without following it, and opens it with
// `flags` only when it is a regular file: a FIFO or a device is never opened.
Looked look_at(const std::filesystem::path& path, int flags) {
    Looked looked;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        looked.error = errno;
        looked.look = errno == ENOENT ? Look::missing : Look::failed;
        return looked;
    }
    if (!S_ISREG(named.st_mode)) {
        looked.look = Look::untrusted;
        return looked;
    }
    UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        looked.error = errno;
        looked.look = open_refusal(errno);
        return looked;
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        looked.error = errno;
        return looked;
    }
    // Swapped between the look and the open: the swapped-in entry is as
    // suspect as anything planted.
    const bool trusted = same_file(named, opened) &&
                         trusted_hidden_file(opened, ::geteuid(), keeps_owners_and_modes(fd.get()));
    looked.look = trusted ? Look::trusted : Look::untrusted;
    if (trusted) {
        looked.fd = std::move(fd);
    }
    return looked;
}

std::optional<mode_t> umask_from_proc() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        constexpr std::string_view kKey = "Umask:";
        if (line.starts_with(kKey)) {
            const std::string digits = line.substr(kKey.size());
            char* end = nullptr;
            const unsigned long value = std::strtoul(digits.c_str(), &end, 8);
            if (end != digits.c_str() && value <= 0777) {
                return static_cast<mode_t>(value);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

HiddenFileOpening open_hidden_file(const std::filesystem::path& path) {
    HiddenFileOpening opening;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        Looked looked = look_at(path, O_RDWR);
        if (looked.look == Look::trusted) {
            opening.kept = true;
            opening.fd = std::move(looked.fd);
            return opening;
        }
        if (looked.look == Look::failed) {
            opening.error = looked.error;
            return opening;
        }
        if (looked.look == Look::untrusted) {
            // Passed over when it is not ours and cannot be removed.
            if (const int error = remove_hidden_file(path); error != 0) {
                opening.error = error;
                return opening;
            }
        }
        UniqueFd fd(::open(path.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) {
                continue;  // planted again since: look again
            }
            opening.error = errno;
            return opening;
        }
        // A umask may have taken the owner's own bits away.
        ::fchmod(fd.get(), 0600);
        opening.fd = std::move(fd);
        return opening;
    }
    return opening;  // something kept appearing at the name
}

std::optional<std::string> read_hidden_file(const std::filesystem::path& path,
                                            std::size_t max_bytes) {
    Looked looked = look_at(path, O_RDONLY);
    if (looked.look == Look::untrusted) {
        remove_hidden_file(path);
    }
    if (looked.look != Look::trusted) {
        return std::nullopt;
    }
    return read_all(looked.fd.get(), max_bytes);
}

// The name only: the thing a link points to, or the other names of a
// hard-linked file, stay as they are.
int remove_hidden_file(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int replace_hidden_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string staged = (folder / ".vellumix-XXXXXX").string();
    UniqueFd fd(::mkostemp(staged.data(), O_CLOEXEC));  // mode 0600, made with O_EXCL
    if (!fd) {
        return errno;
    }
    const WriteAllResult write = write_all(fd.get(), bytes);
    int error = write.error;
    bool written = write.ok();
    if (written && mode != 0600 && ::fchmod(fd.get(), mode) != 0) {
        error = errno;
        written = false;
    }
    if (written && !fd.close()) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(staged.c_str());
        return error;
    }
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(staged.c_str());
        return error;
    }
    return 0;
}

mode_t usual_file_mode() {
    return 0666 & ~umask_from_proc().value_or(kFallbackUmask);
}

std::filesystem::path hidden_sibling(const std::filesystem::path& target, std::string_view suffix) {
    const std::filesystem::path folder = target.parent_path();
    const std::string name = target.filename().string();
    const uid_t user = ::geteuid();
    // Where owners are made up, every entry shows as ours.
    const bool held_by_other =
        std::ranges::any_of(std::array{kPartSuffix, kControlSuffix}, [&](std::string_view plain) {
            struct stat facts {};
            const auto path = folder / hidden_name(name, plain);
            return ::lstat(path.c_str(), &facts) == 0 && facts.st_uid != user;
        });
    if (!held_by_other) {
        return folder / hidden_name(name, suffix);
    }
    return folder / hidden_name(name, "." + std::to_string(user) + std::string(suffix));
}

int seal_track_file(int fd, const std::filesystem::path& part) {
    if (::fsync(fd) != 0) {
        return errno;
    }
    // Where modes are made up, the file system may refuse to change them.
    if (::fchmod(fd, usual_file_mode()) != 0 && keeps_owners_and_modes(fd)) {
        return errno;
    }
    // Whoever may write to the folder may have moved our file away and put
    // theirs at its name: only the file we wrote is moved over the track.
    // Checked after the mode change, whose event a watcher could act on.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(part.c_str(), &named) != 0 ||
        !same_file(opened, named) || opened.st_nlink != 1) {
        return EBUSY;  // moved, replaced or linked
    }
    return 0;
}

TrackFileMove move_track_file(int fd, const std::filesystem::path& part,
                              const std::filesystem::path& target) {
    TrackFileMove move;
    if (::rename(part.c_str(), target.c_str()) != 0) {
        move.error = errno;
        return move;
    }
    struct stat written {};
    struct stat named {};
    if (::fstat(fd, &written) != 0 || ::lstat(target.c_str(), &named) != 0 ||
        !same_file(written, named)) {
        move.replaced = true;
    }
    return move;
}

}  // namespace vx
