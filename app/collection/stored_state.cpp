/*
 * Converts a list row to the row the collection file keeps, and back. Text fields and the saved
 * file's path are copied across, and the state becomes one of the fixed StoredState numbers. Done
 * and failed details go in the note through stored_outcome, and the failure kind gets its own
 * column. On restore, a row that was downloading or stopped becomes ready or stopped according to
 * the bytes it kept.
 */
#include "app/collection/stored_state.h"

#include <variant>

#include "app/collection/stored_outcome.h"

namespace vx {
namespace {

// The numbers the file keeps: they never change meaning.
enum StoredState : int {
    kUnmarked = 0,
    kReady = 1,
    kDownloading = 2,
    kDone = 3,
    kFailed = 4,
    kStopped = 5,
    kCollected = 6,
};

// Restoring accepts failure numbers from bad_address through kLastFailureKind, inclusive.
constexpr int kFirstFailure = static_cast<int>(FailureKind::bad_address);
constexpr int kLastFailure = static_cast<int>(kLastFailureKind);

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The folder and file name of a path, as the file keeps them.
void keep_file(const std::filesystem::path& file, StoredRow& row) {
    // For "/music/a.mp3" this keeps folder "/music" and file_name "a.mp3"; a path with an empty
    // file name part reads back as no saved file.
    row.folder = file.parent_path().string();
    row.file_name = file.filename().string();
}

TrackState partway(std::uint64_t received, std::optional<std::uint64_t> total) {
    // Nothing kept means nothing to resume from, so the row is simply ready again; for example
    // 5000 of 10000 bytes gives TrackStopped{5000, 10000}.
    if (received == 0) {
        return TrackReady{};
    }
    return TrackStopped{received, total};
}

}  // namespace

StoredRow stored_row(const TrackRow& track) {
    StoredRow row;
    row.name = track.name.str();
    row.link = track.link.str();
    row.mp3_address = track.mp3_address.str();
    row.marked = track.memory.marked;
    if (track.memory.saved_file) {
        keep_file(*track.memory.saved_file, row);
    }
    // Each state writes only its own fields: received and total for downloading or stopped, the
    // note for done or failed, the failure column only for failed. All other fields keep
    // StoredRow's defaults.
    std::visit(Overloaded{
                   [&](const TrackUnmarked&) { row.state = kUnmarked; },
                   [&](const TrackReady&) { row.state = kReady; },
                   [&](const TrackDownloading& d) {
                       row.state = kDownloading;
                       row.received = d.received;
                       row.total = d.total;
                   },
                   [&](const TrackDone& d) {
                       row.state = kDone;
                       row.note = stored_note(d);
                   },
                   [&](const TrackFailed& f) {
                       row.state = kFailed;
                       row.failure = static_cast<int>(f.failure.kind);
                       row.note = stored_note(f);
                   },
                   [&](const TrackStopped& s) {
                       row.state = kStopped;
                       row.received = s.received;
                       row.total = s.total;
                   },
                   [&](const TrackCollected&) { row.state = kCollected; },
               },
               track.state);
    return row;
}

TrackRow restored_row(const StoredRow& row) {
    TrackRow track;
    track.name = Text(row.name);
    track.link = Text(row.link);
    track.mp3_address = Text(row.mp3_address);
    track.memory.marked = row.marked;
    // An empty file_name is how keep_file's absence reads back.
    if (!row.file_name.empty()) {
        track.memory.saved_file = std::filesystem::path(row.folder) / row.file_name;
    }
    switch (row.state) {
        case kUnmarked:
            track.state = TrackUnmarked{};
            break;
        case kDownloading:
        // A row saved while downloading comes back the same as a stopped one.
        case kStopped:
            track.state = partway(row.received, row.total);
            break;
        case kDone:
            track.state = restored_done(row.note);
            break;
        case kFailed: {
            // A kind this version does not know says no more than a stop: no reason.
            const FailureKind kind = row.failure >= kFirstFailure && row.failure <= kLastFailure
                                         ? static_cast<FailureKind>(row.failure)
                                         : FailureKind::stopped;
            // The note supplies the rest of the failure; an empty or unreadable note gives just
            // the kind.
            track.state = restored_failure(kind, row.note);
            break;
        }
        case kCollected:
            track.state = TrackCollected{};
            break;
        default:
            // Ready, and any number a later program may have written.
            track.state = TrackReady{};
            break;
    }
    return track;
}

}  // namespace vx
