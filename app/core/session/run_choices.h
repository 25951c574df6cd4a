#pragma once

// What a search or a Download all follows besides the list: read from the
// settings (and the command line) by the front door as it starts one, and
// handed in as a value.

#include <filesystem>
#include <memory>
#include <optional>

#include "http/proxy_choice.h"
#include "text/text.h"

namespace vx {

class FolderClaim;

struct RunChoices {
    // The folder the tracks land in.
    std::filesystem::path download_folder;
    // The proxy every request goes through; none by default.
    ProxyChoice proxy = {};
    // The media server the user named; none: the catalogue's own, as far as
    // its address tells.
    std::optional<Text> media_base = std::nullopt;
    // A search follows the list page's pager to its further pages.
    bool all_pages = false;
    // Download all passes over rows whose track was saved before.
    bool skip_collected = false;
    // Download all makes the code page 936 tags of the tracks it saves Unicode.
    bool fix_tags = false;
    // The claim on `download_folder`, held by a Download all until it ends.
    std::shared_ptr<const FolderClaim> folder_claim = nullptr;
};

}  // namespace vx
