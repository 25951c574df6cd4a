#include "download/part_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "download/hidden_file.h"
#include "text/decimal_number.h"
#include "text/error_text.h"

namespace vx {
namespace {

constexpr std::string_view kTotalKey = "total ";
constexpr std::string_view kIfRangeKey = "if-range ";
// A validators file is a few lines; anything bigger is not one of ours.
constexpr std::size_t kMaxValidatorsFileBytes = 4096;
std::filesystem::path sibling(const std::filesystem::path& target, std::string_view suffix) {
    return hidden_sibling(target, suffix);
}

std::optional<ResumeValidators> read_validators(const std::filesystem::path& path) {
    const std::optional<std::string> text = read_hidden_file(path, kMaxValidatorsFileBytes);
    return text ? parse_validators(*text) : std::nullopt;
}

}  // namespace

std::filesystem::path part_file_path(const std::filesystem::path& target) {
    return sibling(target, kPartSuffix);
}

std::filesystem::path validators_path(const std::filesystem::path& target) {
    return sibling(target, kValidatorsSuffix);
}

std::string format_validators(const ResumeValidators& validators) {
    std::string text;
    if (validators.total) {
        text += std::string(kTotalKey) + std::to_string(*validators.total) + "\n";
    }
    // Last, so that a file cut short while written loses its final newline and
    // is not trusted.
    text += std::string(kIfRangeKey) + validators.if_range + "\n";
    return text;
}

std::optional<ResumeValidators> parse_validators(std::string_view text) {
    ResumeValidators validators;
    bool has_if_range = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.starts_with(kTotalKey) && !validators.total) {
            const auto total = parse_decimal<std::uint64_t>(line.substr(kTotalKey.size()));
            if (!total) {
                return std::nullopt;
            }
            validators.total = *total;
        } else if (line.starts_with(kIfRangeKey) && !has_if_range) {
            validators.if_range = line.substr(kIfRangeKey.size());
            has_if_range = true;
        } else {
            return std::nullopt;
        }
    }
    const bool printable = std::all_of(validators.if_range.begin(), validators.if_range.end(),
                                       [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (!has_if_range || validators.if_range.empty() || !printable) {
        return std::nullopt;
    }
    return validators;
}

PartFileOpening PartFile::open(const std::filesystem::path& target, KeptBytes vouched) {
    PartFileOpening opening;
    const std::filesystem::path path = part_file_path(target);
    // Opening races with a transfer that moves its finished part file into place.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // Only a file of ours is used; anything else planted at the name is
        // removed or passed over. The finished file gets its usual mode when
        // it is moved into place.
        HiddenFileOpening hidden = open_hidden_file(path);
        if (!hidden.ok) {
            opening.error = hidden.error;
            opening.reason = "cannot open the part file: " + hidden.reason;
            return opening;
        }
        UniqueFd fd = std::move(hidden.fd);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            opening.error = error;
            opening.busy = error == EWOULDBLOCK;
            opening.reason = opening.busy ? "another transfer of the same file is under way"
                                          : "cannot lock the part file: " + error_text(error);
            return opening;
        }
        // The holder of the lock may have moved its finished file into place
        // between our open and our lock: then this is the finished file.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0) {
            opening.error = errno;
            opening.reason = "cannot read the part file: " + error_text(opening.error);
            return opening;
        }
        if (::lstat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            continue;
        }
        // Kept bytes are appended to.
        if (::lseek(fd.get(), 0, SEEK_END) < 0) {
            opening.error = errno;
            opening.reason = "cannot read the part file: " + error_text(opening.error);
            return opening;
        }
        PartFile part(std::move(fd), target, static_cast<std::uint64_t>(opened.st_size));
        part.validators_ = read_validators(validators_path(target));
        const bool untrusted = vouched == KeptBytes::by_validators &&
                               (!part.validators_ ||
                                (part.validators_->total && part.size_ > *part.validators_->total));
        if (part.size_ > 0 && untrusted && !part.start_over(std::nullopt)) {
            opening.error = part.error();
            opening.reason = "cannot empty the part file: " + error_text(part.error());
            return opening;
        }
        opening.ok = true;
        opening.file.emplace(std::move(part));
        return opening;
    }
    opening.reason = "the part file kept changing while it was opened";
    return opening;
}

PartFile::PartFile(UniqueFd fd, std::filesystem::path target, std::uint64_t size)
    : fd_(std::move(fd)), target_(std::move(target)), size_(size) {}

bool PartFile::start_over(const std::optional<ResumeValidators>& validators) {
    // An empty file is left alone: truncating one makes some file systems
    // write the whole new body out as soon as it is closed.
    if (size_ > 0 && (::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0)) {
        error_ = errno;
        return false;
    }
    size_ = 0;
    validators_.reset();
    const std::filesystem::path path = validators_path(target_);
    if (!validators) {
        remove_hidden_file(path);
        return true;
    }
    // Written anew and renamed into place: never written through whatever
    // stands at the name.
    const Outcome written = replace_hidden_file(path, format_validators(*validators));
    if (!written.ok) {
        error_ = errno != 0 ? errno : EIO;
        remove_hidden_file(path);
        return false;
    }
    validators_ = validators;
    return true;
}

bool PartFile::forget_validators() {
    validators_.reset();
    // The name is removed, never what a link there points at.
    if (const Outcome removed = remove_hidden_file(validators_path(target_)); !removed.ok) {
        error_ = EIO;
        return false;
    }
    return true;
}

bool PartFile::append(const char* data, std::size_t length) {
    const WriteAllResult written = write_all(fd_.get(), std::string_view(data, length));
    // What did go out stays counted: size() is what is on disk.
    size_ += written.written;
    if (!written.ok()) {
        error_ = written.error;
        return false;
    }
    return true;
}

std::optional<std::uint64_t> PartFile::free_bytes() const {
    struct statvfs space {};
    if (::fstatvfs(fd_.get(), &space) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

bool PartFile::commit() {
    // Renamed while still locked, so that no other transfer takes the name
    // between the rename and the unlock.
    errno = 0;
    if (Outcome moved = finish_track_file(fd_.get(), part_file_path(target_), target_); !moved.ok) {
        error_ = errno != 0 ? errno : EIO;
        commit_failure_ = std::move(moved.reason);
        return false;
    }
    remove_hidden_file(validators_path(target_));
    fd_.reset();
    return true;
}

void PartFile::discard() {
    remove_hidden_file(part_file_path(target_));
    remove_hidden_file(validators_path(target_));
    fd_.reset();
}

}  // namespace vx
