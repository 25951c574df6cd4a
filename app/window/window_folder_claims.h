#pragma once

// The claims on the window's download folders. A Download all holds the claim
// of the folder it writes in until it ends, so a folder the window has moved
// away from stays claimed meanwhile; moving back there takes that claim up
// again, where a new one would find the folder held (by this very process).

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/places/folder_claim.h"

namespace vx {

class WindowFolderClaims {
  public:
    explicit WindowFolderClaims(std::filesystem::path locks_dir);

    // The claim on `folder`: the one still held here, or a new one.
    std::shared_ptr<const FolderClaim> claim(const std::filesystem::path& folder);

  private:
    std::filesystem::path locks_dir_;
    // Each claim handed out, by its lock file; let go of by all who held it
    // once it has expired.
    std::vector<std::pair<std::filesystem::path, std::weak_ptr<const FolderClaim>>> given_;
};

}  // namespace vx
