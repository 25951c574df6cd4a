#pragma once

// One user of a download folder at a time, window or sync alike: an flock on
// a file under the per-user data folder's "locks", named after the folder.
// Unlike the window's socket it needs no runtime folder, which a run from
// cron does not have. The kernel lets go of it when the holder dies.

#include <filesystem>
#include <optional>

namespace vx {

class FolderClaim {
  public:
    enum class Result {
        taken,      // this process now holds the folder
        held,       // another process holds it
        unchecked,  // no lock could be taken: nothing may write to the folder
    };

    // Tries once, without waiting. `locks_dir` is made (0700) when missing.
    FolderClaim(const std::filesystem::path& locks_dir, const std::filesystem::path& folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    Result result() const { return result_; }

    // The lock file of `folder`: the folder's resolved path, hashed.
    static std::filesystem::path lock_path(const std::filesystem::path& locks_dir,
                                           const std::filesystem::path& folder);

  private:
    int fd_ = -1;
    Result result_ = Result::unchecked;
};

// $XDG_DATA_HOME/vellumix/locks under `data_dir` ($XDG_DATA_HOME/vellumix);
// empty when `data_dir` is.
std::filesystem::path locks_dir_of(const std::filesystem::path& data_dir);

}  // namespace vx
