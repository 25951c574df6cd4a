/*
 * Names the hidden range-map file beside a track and loads, replaces or removes its bytes through
 * the hidden-file helpers, with reads capped in size.
 */
#include "download/range_map_file.h"

#include <sys/stat.h>

#include "download/hidden_file.h"

namespace vx {
namespace {

// Far more than the text of any map of ours.
constexpr std::size_t kMaxRangeMapFileBytes = 1u << 20;

}  // namespace

std::filesystem::path range_map_path(const std::filesystem::path& target) {
    return hidden_sibling(target, kRangeMapSuffix);
}

bool range_map_present(const std::filesystem::path& target) {
    struct stat facts {};
    // Any lstat failure, not only a missing name, counts as nothing standing there.
    return ::lstat(range_map_path(target).c_str(), &facts) == 0;
}

std::optional<std::string> HiddenRangeMapStore::load() {
    return read_hidden_file(path_, kMaxRangeMapFileBytes);
}

bool HiddenRangeMapStore::save(std::string_view bytes) {
    return replace_hidden_file(path_, bytes).ok;
}

void HiddenRangeMapStore::remove() {
    remove_hidden_file(path_);
}

}  // namespace vx
