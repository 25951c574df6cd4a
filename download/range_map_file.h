#pragma once

// The hidden file beside a track that holds a split download's range map:
// "." + the track's file name + ".ranges". Like every hidden file it is used
// only when it is a private regular file of ours, is never followed through a
// link, and is written anew and renamed into place.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "download/range_map.h"

namespace vx {

std::filesystem::path range_map_path(const std::filesystem::path& target);

// Whether anything stands at the map's name (a link is not followed): a part
// file beside it may then hold bytes that only the map can vouch for.
bool range_map_present(const std::filesystem::path& target);

class HiddenRangeMapStore final : public RangeMapStore {
  public:
    explicit HiddenRangeMapStore(const std::filesystem::path& target)
        : path_(range_map_path(target)) {}

    std::optional<std::string> load() override;
    bool save(std::string_view bytes) override;
    void remove() override;

  private:
    std::filesystem::path path_;
};

}  // namespace vx
