#include "app/startup/staged_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "text/unique_fd.h"
#include "text/write_all.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

enum class ModeRule { less_umask, exact };

// Enough randomness that another process cannot guess the name in advance;
// the clock stands in when the kernel has none to give yet.
std::uint64_t unpredictable_number() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        value = static_cast<std::uint64_t>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<std::uint64_t>(::getpid()) << 32);
    }
    return value;
}

fs::path staged_name(const fs::path& target) {
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx",
                  static_cast<unsigned long long>(unpredictable_number()));
    fs::path staged = target.parent_path();
    staged /= "." + target.filename().string() + "." + hex.data() + ".tmp";
    return staged;
}

// A staged file beside its target, removed when the holder goes unless it was
// moved into place.
class StagedFile {
  public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    // 0 once the bytes are in the staged file, else errno.
    int write(const fs::path& target, std::string_view bytes, mode_t mode, ModeRule rule) {
        UniqueFd fd;
        // A clash with a name already there is retried under another name.
        for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
            const fs::path candidate = staged_name(target);
            fd = UniqueFd(::open(candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (fd) {
                path_ = candidate;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        if (!fd) {
            return EEXIST;  // no free name
        }
        if (rule == ModeRule::exact && ::fchmod(fd.get(), mode) != 0) {
            return errno;
        }
        if (const WriteAllResult written = write_all(fd.get(), bytes); !written.ok()) {
            return written.error;
        }
        if (!fd.close()) {
            return errno;
        }
        return 0;
    }

    const fs::path& path() const { return path_; }
    // Called once the file has been moved into place: nothing left to remove.
    void placed() { path_.clear(); }

  private:
    fs::path path_;
};

}  // namespace

int replace_file_whole(const fs::path& target, std::string_view bytes, mode_t mode) {
    StagedFile staged;
    if (const int error = staged.write(target, bytes, mode, ModeRule::less_umask); error != 0) {
        return error;
    }
    // rename() replaces the entry at the name; it never opens what is there.
    if (::rename(staged.path().c_str(), target.c_str()) != 0) {
        return errno;
    }
    staged.placed();
    return 0;
}

int create_file_whole_if_absent(const fs::path& target, std::string_view bytes, mode_t mode) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;  // whether something is there cannot be told
    }
    StagedFile staged;
    if (const int error = staged.write(target, bytes, mode, ModeRule::exact); error != 0) {
        return error;
    }
    // link() never replaces what may have appeared meanwhile.
    if (::link(staged.path().c_str(), target.c_str()) == 0) {
        return 0;  // the staged name goes with the holder
    }
    if (errno == EEXIST) {
        return EEXIST;  // something appeared there meanwhile
    }
    // A file system without hard links: a rename, which could replace what
    // appeared in the moment since the look above.
    if (::lstat(target.c_str(), &info) != 0 && errno == ENOENT &&
        ::rename(staged.path().c_str(), target.c_str()) == 0) {
        staged.placed();
        return 0;
    }
    return errno;
}

}  // namespace vx
