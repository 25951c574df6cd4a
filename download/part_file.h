#pragma once

// The hidden part file in which a download's body grows beside its target,
// ".<name>.part" (names cut to fit carry a hash of the whole name). It is
// opened as hidden files are: only a file of ours is kept. Which of its bytes
// are worth keeping is the control file's to say, not the part file's. An
// exclusive lock on the part file keeps two transfers of the same target (two
// rows of one name, two instances of the program) apart.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "http/failure.h"
#include "text/unique_fd.h"

namespace vx {

std::filesystem::path part_file_path(const std::filesystem::path& target);

struct PartFileOpening;

class PartFile {
  public:
    // Opens or creates the part file of `target` and locks it, its bytes kept.
    // `stand_in` names where its hidden siblings live (see hidden_folder.h);
    // by default beside the target.
    static PartFileOpening open(const std::filesystem::path& target);
    static PartFileOpening open(const std::filesystem::path& target,
                                const std::filesystem::path& stand_in);

    PartFile(PartFile&& other) noexcept = default;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() = default;

    std::uint64_t size() const noexcept { return size_; }
    // The errno of the last failed step.
    int error() const noexcept { return error_; }
    // The open part file, for what is recorded on it before it is moved into place.
    int descriptor() const noexcept { return fd_.get(); }

    // Keeps the first `length` bytes and appends after them (0: empties it).
    bool keep_first(std::uint64_t length);
    // Appends at the end; false with error() set when not all was written.
    bool append(const char* data, std::size_t length);
    // Bytes free to this user on the part file's file system; none when unknown.
    std::optional<std::uint64_t> free_bytes() const;
    // For writes in place (a split download); never opened with O_APPEND.
    int fd() const noexcept { return fd_.get(); }
    // Makes the finished body durable and gives it its usual mode; true only
    // when the part file's name still names the file written, with no other
    // link.
    bool seal();
    // Moves the sealed body over the target; true only when the target then
    // names it. replaced() tells a rename that went through but whose target
    // then named another file.
    bool commit();
    bool replaced() const noexcept { return replaced_; }
    // Removes the part file (nothing worth resuming).
    void discard();

  private:
    PartFile(UniqueFd fd, std::filesystem::path target, std::filesystem::path path,
             std::uint64_t size);

    UniqueFd fd_;  // closing it releases the lock
    std::filesystem::path target_;
    std::filesystem::path path_;  // the part file's own
    std::uint64_t size_ = 0;
    int error_ = 0;
    bool replaced_ = false;
};

struct PartFileOpening {
    std::optional<PartFile> file;
    // Why there is none: target_busy when another transfer holds the lock,
    // else write_failed with the errno of the step that failed (none when the
    // part file kept changing while it was opened).
    std::optional<Failure> failure;

    bool ok() const noexcept { return file.has_value(); }
};

}  // namespace vx
