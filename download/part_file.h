#pragma once

// The hidden part file in which a download's body grows beside its target,
// ".<name>.part", with the validators a resume needs in ".<name>.validators"
// (names cut to fit carry a hash of the whole name). Both are opened as hidden
// files are: only files of ours are read or resumed. An exclusive lock on the
// part file keeps two transfers of the same target (two rows of one name, two
// instances of the program) apart.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/outcome.h"
#include "text/unique_fd.h"

namespace vx {

std::filesystem::path part_file_path(const std::filesystem::path& target);
std::filesystem::path validators_path(const std::filesystem::path& target);

// What a resume relies on: the value for If-Range and the whole body's size.
struct ResumeValidators {
    std::string if_range;
    std::optional<std::uint64_t> total;

    bool operator==(const ResumeValidators&) const = default;
};
std::string format_validators(const ResumeValidators& validators);
// None for anything damaged or unknown: such a part file is not trusted.
std::optional<ResumeValidators> parse_validators(std::string_view text);

struct PartFileOpening;

// Who vouches for the bytes a part file keeps: its validators, or a split
// download's range map, which the caller reads once the file is locked.
enum class KeptBytes { by_validators, by_range_map };

class PartFile {
  public:
    // Opens or creates the part file of `target` and locks it. Vouched for by
    // validators, kept bytes without usable ones, or more bytes than their
    // total, are dropped; vouched for by a range map, all are kept.
    static PartFileOpening open(const std::filesystem::path& target,
                                KeptBytes vouched = KeptBytes::by_validators);

    PartFile(PartFile&& other) noexcept = default;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() = default;

    std::uint64_t size() const noexcept { return size_; }
    const std::optional<ResumeValidators>& validators() const noexcept { return validators_; }
    // The errno of the last failed step.
    int error() const noexcept { return error_; }
    // The open part file, for what is recorded on it before it is moved into place.
    int descriptor() const noexcept { return fd_.get(); }

    // Empties the part file and keeps `validators` for the body about to come
    // (none: a later try starts over too).
    bool start_over(const std::optional<ResumeValidators>& validators);
    // Appends at the end; false with error() set when not all was written.
    bool append(const char* data, std::size_t length);
    // Bytes free to this user on the part file's file system; none when unknown.
    std::optional<std::uint64_t> free_bytes() const;
    // For writes in place (a split download); never opened with O_APPEND.
    int fd() const noexcept { return fd_.get(); }
    // Removes the validators and keeps the bytes: from now on only a range
    // map vouches for them, so a part file whose map is lost is not trusted.
    bool forget_validators();

    // Gives the finished body its usual mode, moves it over the target and
    // removes the validators; only when the part file's name still names the
    // file written, with no other link.
    bool commit();
    // Why the last commit failed, in English, for logs.
    const std::string& commit_failure() const noexcept { return commit_failure_; }
    // Removes the part file and its validators (nothing worth resuming).
    void discard();

  private:
    PartFile(UniqueFd fd, std::filesystem::path target, std::uint64_t size);

    UniqueFd fd_;  // closing it releases the lock
    std::filesystem::path target_;
    std::uint64_t size_ = 0;
    std::optional<ResumeValidators> validators_;
    int error_ = 0;
    std::string commit_failure_;
};

struct PartFileOpening : Outcome {
    bool busy = false;  // another transfer holds the lock
    int error = 0;      // the errno of the step that failed
    std::optional<PartFile> file;
};

}  // namespace vx
