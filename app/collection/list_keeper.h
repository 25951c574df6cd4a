#pragma once

// The track list and the collection together: the last list comes back at
// start, every change of the list is kept within a second on the
// collection's thread, a search's rows are recorded as a visit of their list
// and get their new marks and earlier saves, the MP3 address each row's page
// gives is learned for its track, and each track saved is recorded. Nothing
// here runs on the window's thread but the posting.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/collection/collection_worker.h"
#include "app/collection/folder_import.h"
#include "app/core/list/track_list.h"
#include "app/core/run/run_recorder.h"
#include "app/core/run/saved_track.h"
#include "text/text.h"

namespace vx {

// How often the list's changes are written: a killed program loses at most
// this much, well under a second.
inline constexpr std::chrono::milliseconds kKeepInterval{400};

class ListKeeper final : public RunRecorder {
  public:
    // Told on the collection's thread; each may be empty.
    struct Events {
        // How the file opened, before anything else.
        CollectionWorker::Opened opened;
        // The last list came back into the list; `address` is its address.
        std::function<void(const Text& address)> restored;
        // A search's list was recorded: `found` rows, `new_tracks` of them new.
        std::function<void(int found, int new_tracks)> visited;
    };

    // Whether the list itself is kept as the last list: a window's is; a run
    // without a window records its visits and saves but leaves the window's
    // last list alone.
    enum class LastList { kept, left_alone };

    // `tracks` outlives the keeper. A track's identity is its track page's
    // address: the site of the list that showed it, then its link.
    ListKeeper(std::filesystem::path file, TrackList& tracks, Events events = {},
               LastList last_list = LastList::kept);
    // Writes what changed last, then closes the file.
    ~ListKeeper() override = default;
    ListKeeper(const ListKeeper&) = delete;
    ListKeeper& operator=(const ListKeeper&) = delete;

    // Brings the last list back, unless the list has changed by then; with
    // `only_site`, only a list of that catalogue site.
    void restore(std::optional<Text> only_site = std::nullopt);
    // A search has read its whole list (any thread).
    void list_read(std::uint64_t generation) override;
    // The download worker has a track in place (any thread).
    void track_saved(const SavedTrack& saved) override;

    // What an import found; `failed_folder` names a folder that could not be
    // read (nothing is recorded then), `count` is none when the collection
    // could not be used.
    struct ImportOutcome {
        std::optional<ImportCount> count;
        std::filesystem::path failed_folder;
        int error = 0;
    };
    // Imports `folders` (see folder_import.h) on the collection's thread, then
    // tells the list's rows where their tracks now count as saved; `done` is
    // told there.
    void import_folders(std::vector<std::filesystem::path> folders,
                        std::function<void(const ImportOutcome&)> done);

    // Runs the jobs posted so far and writes the list's changes now.
    void flush();

    // For a run that fetches only new tracks, once the list of `generation`
    // was read and recorded: the rows it takes, by the collection's rule
    // (CollectionStore::new_only), with `run_start` as the run's start. Waits
    // for the collection's thread; none when there is no collection.
    struct NewOnlyRows {
        std::vector<RowHandle> rows;
        // The list's first such run: what it did not take was noted as the
        // list's current tracks.
        bool first_run = false;
    };
    std::optional<NewOnlyRows> new_only_rows(std::uint64_t generation, std::int64_t run_start);

  private:
    void keep(CollectionStore* store);
    // Teaches the collection the MP3 addresses of `rows` (of the list at
    // `list_address`) it was not taught yet.
    void learn_addresses(CollectionStore& store, std::string_view list_address,
                         const std::vector<TrackRow>& rows);

    TrackList& tracks_;
    const Events events_;
    const LastList last_list_;
    // On the collection's thread only: the list as last written.
    std::uint64_t kept_generation_ = 0;
    // On the collection's thread only: the address taught for each row of
    // the list of `learned_generation_`.
    std::uint64_t learned_generation_ = 0;
    std::unordered_map<int, std::string> learned_;
    // Last: its thread goes first, with a final write.
    CollectionWorker worker_;
};

}  // namespace vx
