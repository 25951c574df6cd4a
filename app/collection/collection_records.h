#pragma once

// What the collection keeps, as values: the tracks a list showed, each save
// of a track, and the last list with its rows. Names are UTF-8; addresses,
// links and identities are the bytes the list holds, exactly; folders are
// file-system paths.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

// A track's identity: its track page's address, the catalogue site (as
// catalogue_site_of gives it) followed by the row's link, so that two sites'
// "/play/1.htm" stay apart.
inline std::string track_identity(std::string_view catalogue_site, std::string_view link) {
    std::string identity(catalogue_site);
    identity += link;
    return identity;
}

// A row of a list as a visit saw it.
struct SeenTrack {
    std::string identity = {};
    std::string name = {};
};

// One save of a track: where it was written, and what it was.
struct TrackSave {
    std::string identity = {};
    std::string name = {};  // for a track no list showed yet
    std::string folder = {};
    std::string file_name = {};
    std::uint64_t size = 0;
    std::string validator = {};    // "etag:..." or "last-modified:..."; empty when none
    std::int64_t saved_at = 0;     // seconds since the epoch
    std::string mp3_address = {};  // as asked
};

// Where and when a track was saved last.
struct SavedBefore {
    std::string folder = {};
    std::string file_name = {};
    std::int64_t saved_at = 0;

    bool operator==(const SavedBefore&) const = default;
};

// What a visit of a list found: which of its rows carry the new mark and
// where each row's track was saved last (in the order given), and how many
// tracks it saw for the first time.
struct ListVisit {
    std::vector<bool> marked = {};
    std::vector<std::optional<SavedBefore>> saves = {};
    int new_tracks = 0;
    // The list had been visited before this visit.
    bool visited_before = false;
};

// An MP3 address a track's row asked for, as its track page gave it: what a
// file's own record of where it came from is matched with.
struct TrackAddress {
    std::string mp3_address = {};
    std::string identity = {};
};

// A row of the last list as it was kept. `state` is the list's own number
// for the row's state (see stored_state.h); the collection only keeps it.
struct StoredRow {
    std::string name = {};
    std::string link = {};
    std::string mp3_address = {};
    int state = 0;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = {};
    std::string note = {};
    int failure = 0;
    // Where the row's track was saved; empty when it was not.
    std::string folder = {};
    std::string file_name = {};
    bool marked = false;

    bool operator==(const StoredRow&) const = default;
};

struct StoredList {
    std::string address = {};
    std::vector<StoredRow> rows = {};
};

// A row of the last list that changed, at its place in the list.
struct ChangedRow {
    int position = 0;
    StoredRow row;
};

}  // namespace vx
