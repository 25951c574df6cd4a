#include "app/collection/folder_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/core/list/track_file_name.h"
#include "app/core/run/saved_track.h"
#include "download/audio_signature.h"
#include "download/origin_attributes.h"
#include "text/trusted_file.h"

namespace vx {
namespace {

// A file name ending in ".mp3", in any case.
bool mp3_name(std::string_view name) {
    constexpr std::string_view kSuffix = ".mp3";
    if (name.size() <= kSuffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        const char c = tail[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kSuffix[i]) {
            return false;
        }
    }
    return true;
}

// A track file the folder holds, as read through its own descriptor.
struct FoundFile {
    std::string file_name;
    std::uint64_t size = 0;
    // Its record of where it came from, when it is the user's alone.
    std::optional<TrackOrigin> origin;
};

// Opens the entry `name` of the folder at `folder_fd` for reading without
// following a link or blocking on a pipe, and, where the user may ask it (on
// the user's own files), without marking it as read.
UniqueFd open_unchanged(int folder_fd, const char* name) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    UniqueFd file(::openat(folder_fd, name, kFlags | O_NOATIME));
    if (!file && errno == EPERM) {
        file = UniqueFd(::openat(folder_fd, name, kFlags));
    }
    return file;
}

// The ".mp3" entries of the folder open at `folder_fd` that are regular
// files holding audio: opened without following a link and without blocking
// on a pipe put there in the moment between a look and the open.
// `unrecognised` counts the files that could not be opened or read, and
// those that hold no audio (empty, cut off before the audio, or anything
// else): recorded as saved, such a file would keep the track from ever being
// downloaded again.
std::vector<FoundFile> read_folder(int folder_fd, int& unrecognised) {
    std::vector<FoundFile> found;
    // The listing gets a descriptor of its own: closedir closes it.
    const int listing_fd = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) {
        return found;
    }
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return found;
    }
    ::rewinddir(listing);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!mp3_name(name)) {
            continue;
        }
        struct stat facts {};
        if (::fstatat(folder_fd, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            ++unrecognised;
            continue;
        }
        if (!S_ISREG(facts.st_mode)) {
            continue;  // a link, a pipe, a folder: not a track file
        }
        const UniqueFd file = open_unchanged(folder_fd, entry->d_name);
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0) {
            ++unrecognised;
            continue;
        }
        if (!S_ISREG(opened.st_mode)) {
            continue;  // replaced by something else since the look
        }
        if (!file_has_audio_signature(file.get())) {
            ++unrecognised;
            continue;
        }
        FoundFile track{std::string(name), static_cast<std::uint64_t>(opened.st_size), {}};
        if (trusted_open_file(file.get(), user)) {
            track.origin = read_track_origin(file.get());
        }
        found.push_back(std::move(track));
    }
    ::closedir(listing);
    return found;
}

// Each file name with the one track the collection would save under it; a
// name several tracks share maps to none.
std::unordered_map<std::string, std::optional<SeenTrack>> tracks_by_file_name(
    std::vector<SeenTrack> known) {
    std::unordered_map<std::string, std::optional<SeenTrack>> by_name;
    by_name.reserve(known.size());
    for (SeenTrack& track : known) {
        const std::optional<std::string> file_name = track_file_name(track.name);
        if (!file_name) {
            continue;
        }
        const auto [place, added] = by_name.try_emplace(*file_name, std::move(track));
        if (!added) {
            place->second.reset();
        }
    }
    return by_name;
}

// The tracks whose pages gave the address `origin` records: the one its row
// asked for, else the one the body finally came from; none when neither is known.
const std::vector<std::string>* tracks_of(
    const std::unordered_map<std::string, std::vector<std::string>>& by_address,
    const TrackOrigin& origin) {
    for (const std::string* address : {&origin.asked_url, &origin.origin_url}) {
        if (const auto found = by_address.find(*address); found != by_address.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

}  // namespace

ImportFolderOpening open_import_folder(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return {.folder = std::nullopt, .error = error.value()};
    }
    // Opening a folder for reading asks for the right to list it.
    UniqueFd fd(::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return {.folder = std::nullopt, .error = errno};
    }
    return {.folder = ImportFolder{absolute.lexically_normal(), std::move(fd)}, .error = 0};
}

std::optional<ImportCount> import_folders(CollectionStore& store,
                                          std::span<const ImportFolder> folders, std::int64_t now) {
    std::optional<std::vector<SeenTrack>> known = store.known_tracks();
    const std::optional<std::vector<TrackAddress>> addresses = store.track_addresses();
    if (!known || !addresses) {
        return std::nullopt;
    }
    // Two rows whose pages gave one MP3 address are the same audio: a file
    // of it is saved for both.
    std::unordered_map<std::string, std::vector<std::string>> by_address;
    by_address.reserve(addresses->size());
    for (const TrackAddress& address : *addresses) {
        by_address[address.mp3_address].push_back(address.identity);
    }
    std::unordered_map<std::string, std::string> names;
    names.reserve(known->size());
    for (const SeenTrack& track : *known) {
        names.emplace(track.identity, track.name);
    }
    const auto by_name = tracks_by_file_name(std::move(*known));

    ImportCount count;
    std::vector<TrackSave> saves;
    for (const ImportFolder& folder : folders) {
        for (FoundFile& file : read_folder(folder.fd.get(), count.unrecognised)) {
            TrackSave save{.identity = {},
                           .name = {},
                           .folder = folder.path.string(),
                           .file_name = file.file_name,
                           .size = file.size,
                           .validator = {},
                           .saved_at = now,
                           .mp3_address = {}};
            const auto add = [&](std::string identity) {
                save.identity = std::move(identity);
                const auto name = names.find(save.identity);
                save.name = name != names.end() ? name->second : std::string();
                saves.push_back(save);
            };
            if (const auto* origin_match =
                    file.origin ? tracks_of(by_address, *file.origin) : nullptr) {
                save.validator = recorded_validator(*file.origin);
                save.mp3_address = file.origin->asked_url;
                for (const std::string& identity : *origin_match) {
                    add(identity);
                }
                ++count.by_origin;
            } else if (const auto name_match = by_name.find(file.file_name);
                       name_match != by_name.end() && name_match->second) {
                add(name_match->second->identity);
                ++count.by_name;
            } else {
                ++count.unrecognised;
            }
        }
    }
    if (!store.record_saves(saves)) {
        return std::nullopt;
    }
    return count;
}

}  // namespace vx
