#include "app/core/list/unique_track_names.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/core/list/track_file_name.h"
#include "download/hidden_names.h"

namespace vx {
namespace {

constexpr std::string_view kExtension = ".mp3";

// "<stem> (n).mp3", the stem cut at a character when the whole would be too
// long for a file name.
std::string numbered(std::string_view clean, std::size_t number) {
    std::string_view stem = clean.substr(0, clean.size() - kExtension.size());
    const std::string tag = " (" + std::to_string(number) + ")";
    stem = cut_at_character(stem, kMaxNameBytes - kExtension.size() - tag.size());
    return std::string(stem) + tag + std::string(kExtension);
}

}  // namespace

std::vector<std::optional<std::string>> unique_track_names(std::span<const std::string> names) {
    std::vector<std::optional<std::string>> cleaned;
    cleaned.reserve(names.size());
    // Every row's own clean name is spoken for, whether its row comes before
    // or after: a number never takes one.
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) {
        cleaned.push_back(track_file_name(name));
        if (cleaned.back()) {
            taken.insert(*cleaned.back());
        }
    }

    std::vector<std::optional<std::string>> files(names.size());
    std::unordered_map<std::string_view, std::string> file_of_name;  // by the list's own name
    std::unordered_set<std::string> owned;                           // clean names given out
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (!cleaned[row]) {
            continue;
        }
        if (const auto same = file_of_name.find(names[row]); same != file_of_name.end()) {
            files[row] = same->second;
            continue;
        }
        std::string file = *cleaned[row];
        if (!owned.insert(file).second) {
            std::size_t number = 2;
            while (taken.contains(numbered(file, number))) {
                ++number;
            }
            file = numbered(file, number);
            taken.insert(file);
        }
        file_of_name.emplace(names[row], file);
        files[row] = std::move(file);
    }
    return files;
}

}  // namespace vx
