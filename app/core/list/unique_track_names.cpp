#include "app/core/list/unique_track_names.h"

#include <fcntl.h>

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/core/list/track_file_name.h"
#include "download/hidden_names.h"
#include "download/origin_attributes.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

constexpr std::string_view kExtension = ".mp3";
// Numbers looked at for files an earlier run gave out, past one per track of
// the name: rows may have left the list since.
constexpr std::size_t kSpareNumbers = 8;

// "<stem> (n).mp3", the stem cut at a character when the whole would be too
// long for a file name.
std::string numbered(std::string_view clean, std::size_t number) {
    std::string_view stem = clean.substr(0, clean.size() - kExtension.size());
    const std::string tag = " (" + std::to_string(number) + ")";
    stem = cut_at_character(stem, kMaxNameBytes - kExtension.size() - tag.size());
    return std::string(stem) + tag + std::string(kExtension);
}

// Where the file at `path` says it came from: the address asked for and the
// one reached; empty when it records nothing.
std::pair<std::string, std::string> origin_of(const std::filesystem::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const auto origin = fd ? read_track_origin(fd.get()) : std::nullopt;
    if (!origin) {
        return {};
    }
    return {origin->asked_url, origin->origin_url};
}

// One track of the list: the rows with one clean name and one MP3 address.
struct Track {
    std::string clean;
    std::string address;
    std::optional<std::string> file;
};

}  // namespace

std::vector<std::optional<std::string>> unique_track_names(std::span<const ListedTrack> rows,
                                                           const std::filesystem::path& folder) {
    // Every row's own clean name is spoken for, whether its row comes before
    // or after: a number never takes one.
    std::unordered_set<std::string> taken;
    std::vector<Track> tracks;
    std::vector<std::optional<std::size_t>> track_of_row(rows.size());
    std::map<std::pair<std::string, std::string>, std::size_t> track_by_key;
    std::unordered_map<std::string, std::vector<std::size_t>> tracks_by_clean;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::optional<std::string> clean = track_file_name(rows[row].name);
        if (!clean) {
            continue;
        }
        taken.insert(*clean);
        const auto [at, added] =
            track_by_key.try_emplace({*clean, rows[row].mp3_address}, tracks.size());
        if (added) {
            tracks_by_clean[*clean].push_back(tracks.size());
            tracks.push_back(Track{*clean, rows[row].mp3_address, std::nullopt});
        }
        track_of_row[row] = at->second;
    }

    std::unordered_set<std::string> owned;  // file names given out
    // A name that several tracks want goes first to the track its file came from.
    if (!folder.empty()) {
        for (const auto& [clean, sharing] : tracks_by_clean) {
            if (sharing.size() < 2) {
                continue;
            }
            for (std::size_t number = 1; number <= sharing.size() + kSpareNumbers; ++number) {
                const std::string file = number == 1 ? clean : numbered(clean, number);
                if (number > 1 && taken.contains(file)) {
                    continue;
                }
                const auto [asked, reached] = origin_of(folder / file);
                for (const std::size_t index : sharing) {
                    Track& track = tracks[index];
                    if (!track.file && !asked.empty() &&
                        (track.address == reached || track.address == asked)) {
                        track.file = file;
                        owned.insert(file);
                        break;
                    }
                }
            }
        }
    }
    for (Track& track : tracks) {
        if (track.file) {
            continue;
        }
        std::string file = track.clean;
        if (owned.contains(file)) {
            std::size_t number = 2;
            while (taken.contains(numbered(file, number)) ||
                   owned.contains(numbered(file, number))) {
                ++number;
            }
            file = numbered(file, number);
        }
        owned.insert(file);
        track.file = std::move(file);
    }

    std::vector<std::optional<std::string>> files(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (track_of_row[row]) {
            files[row] = tracks[*track_of_row[row]].file;
        }
    }
    return files;
}

}  // namespace vx
