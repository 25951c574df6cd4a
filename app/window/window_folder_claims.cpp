/*
 * Hands out a single shared FolderClaim per lock file for as long as someone holds it. given_
 * keeps, by lock path, weak references to taken claims.
 */
#include "app/window/window_folder_claims.h"

#include <algorithm>

namespace vx {

WindowFolderClaims::WindowFolderClaims(std::filesystem::path locks_dir)
    : locks_dir_(std::move(locks_dir)) {}

std::shared_ptr<const FolderClaim> WindowFolderClaims::claim(const std::filesystem::path& folder) {
    // Entries whose claims everyone has released are dropped first, so the list does not grow.
    std::erase_if(given_, [](const auto& given) { return given.second.expired(); });
    const std::filesystem::path lock = FolderClaim::lock_path(locks_dir_, folder);
    for (const auto& [given_lock, given] : given_) {
        if (given_lock == lock) {
            if (std::shared_ptr<const FolderClaim> held = given.lock()) {
                return held;
            }
        }
    }
    auto made = std::make_shared<const FolderClaim>(locks_dir_, folder);
    // Only taken claims are remembered, so a folder held elsewhere is tried afresh on each call.
    if (made->result() == FolderClaim::Result::taken) {
        given_.emplace_back(lock, made);
    }
    return made;
}

}  // namespace vx
