/*
 * ListKeeper connects the track list to the collection store by posting each store job onto the
 * worker's thread. Each job gets the store pointer, which is null when the collection could not be
 * used, and then returns early. A periodic tick runs keep, which takes the list's unsaved changes
 * and writes either a whole new list or only the changed rows, and teaches MP3 addresses either
 * way. flush and new_only_rows post a job and then drain, so they wait for it. kept_generation_
 * and the learned_ cache are only used inside posted jobs.
 */
#include "app/collection/list_keeper.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/collection/stored_state.h"
#include "app/core/site/site_addresses.h"

namespace vx {
namespace {

// The identities of `rows`, read from the list at `list_address`.
std::vector<std::string> identities_of(std::string_view list_address,
                                       const std::vector<TrackRow>& rows) {
    // The site comes once from the list's address, so every row of one list shares it. Identities
    // line up with rows index by index, and callers rely on that when they pair them with saves or
    // marks.
    const Text site = catalogue_site_of(list_address);
    std::vector<std::string> identities;
    identities.reserve(rows.size());
    for (const TrackRow& row : rows) {
        identities.push_back(track_identity(site.view(), row.link.view()));
    }
    return identities;
}

// Turns a stored save into the full path, folder joined with file name, plus its save time; no
// save gives none.
std::optional<EarlierSave> earlier_save(const std::optional<SavedBefore>& save) {
    if (!save) {
        return std::nullopt;
    }
    return EarlierSave{std::filesystem::path(save->folder) / save->file_name, save->saved_at};
}

}  // namespace

// worker_ can take events_.opened here because events_ is declared before worker_, so it has
// already been moved in.
ListKeeper::ListKeeper(std::filesystem::path file, TrackList& tracks, Events events,
                       LastList last_list)
    : tracks_(tracks),
      events_(std::move(events)),
      last_list_(last_list),
      worker_(std::move(file), events_.opened) {
    // A run that keeps no last list still learns its rows' MP3 addresses.
    worker_.set_tick(kKeepInterval, [this](CollectionStore* store) { keep(store); });
}

void ListKeeper::restore(std::optional<Text> only_site) {
    // The generation is read on the caller's thread before posting, so fill_if_untouched can
    // refuse the rows if the list changed while the job waited.
    const std::uint64_t generation = tracks_.generation();
    worker_.post([this, generation, only_site = std::move(only_site)](CollectionStore* store) {
        if (store == nullptr) {
            return;
        }
        const std::optional<StoredList> list = store->load_last_list();
        // The rows' links lead to the site of the list's own address,
        // whichever site that is, unless the caller keeps to one site.
        if (!list || (only_site && catalogue_site_of(list->address) != *only_site)) {
            return;
        }
        std::vector<TrackRow> rows;
        rows.reserve(list->rows.size());
        for (const StoredRow& stored : list->rows) {
            rows.push_back(restored_row(stored));
        }
        // saves is indexed by row, so saves_of must return one entry per identity, in the same
        // order.
        const auto saves = store->saves_of(identities_of(list->address, rows));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            rows[index].memory.earlier_save = earlier_save(saves[index]);
        }
        const Text address(list->address);
        // A list kept before the collection learned addresses teaches them now.
        learn_addresses(*store, list->address, rows);
        // When the list moved on after the post, the restored rows are dropped, kept_generation_
        // stays as it was and restored is not told.
        if (tracks_.fill_if_untouched(generation, address, rows)) {
            // What came back is what the file holds already.
            kept_generation_ = generation;
            if (events_.restored) {
                events_.restored(address);
            }
        }
    });
}

void ListKeeper::list_read(std::uint64_t generation) {
    worker_.post([this, generation](CollectionStore* store) {
        if (store == nullptr) {
            return;
        }
        // Origin and rows are read separately; the generation check below drops the job when the
        // list has since become another search's, so the address and rows always belong to one
        // list.
        const ListOrigin origin = tracks_.list_origin();
        const Text& address = origin.address;
        const std::vector<TrackRow> rows = tracks_.rows(generation);
        // A list that showed nothing (a page that failed) is no visit: the
        // next one would take every track for new.
        if (rows.empty() || origin.generation != generation) {
            return;
        }
        const std::vector<std::string> identities = identities_of(address.view(), rows);
        std::vector<SeenTrack> seen;
        seen.reserve(rows.size());
        for (std::size_t index = 0; index < rows.size(); ++index) {
            seen.push_back(SeenTrack{identities[index], rows[index].name.str()});
        }
        // visit->marked and visit->saves are indexed like seen, one entry per row.
        const std::optional<ListVisit> visit =
            store->record_visit(address.view(), seen, seconds_now());
        if (!visit) {
            return;
        }
        for (std::size_t index = 0; index < rows.size(); ++index) {
            // Each row gets its new mark and earlier save through its handle, which stays valid
            // only while the generation holds.
            tracks_.set_known(rows[index].handle, visit->marked[index],
                              earlier_save(visit->saves[index]));
        }
        // Rows resolved before their visit was recorded had no track to
        // teach then.
        learned_.clear();
        learn_addresses(*store, address.view(), rows);
        if (events_.visited) {
            events_.visited(static_cast<int>(rows.size()), visit->new_tracks);
        }
    });
}

void ListKeeper::track_saved(const SavedTrack& saved) {
    // The identity is built on the calling thread with the same site-then-link rule as
    // identities_of, so saves and visits meet on one identity; saved_at is the posting time.
    TrackSave save{
        .identity = track_identity(saved.site.view(), saved.link.view()),
        .name = saved.name.str(),
        .folder = saved.folder.string(),
        .file_name = saved.file_name,
        .size = saved.size,
        .validator = saved.validator,
        .saved_at = seconds_now(),
        .mp3_address = saved.mp3_address.str(),
    };
    // With no collection the save is dropped.
    worker_.post([save = std::move(save)](CollectionStore* store) {
        if (store != nullptr) {
            store->record_save(save);
        }
    });
}

void ListKeeper::import_folders(std::vector<std::filesystem::path> folders,
                                std::function<void(const ImportOutcome&)> done) {
    worker_.post(
        [this, folders = std::move(folders), done = std::move(done)](CollectionStore* store) {
            ImportOutcome outcome;
            std::vector<ImportFolder> opened;
            // Opening stops at the first folder that fails; the folders already opened close when
            // opened goes, and nothing is imported.
            for (const std::filesystem::path& folder : folders) {
                ImportFolderOpening opening = open_import_folder(folder);
                if (!opening.folder) {
                    outcome.failed_folder = folder;
                    outcome.error = opening.error;
                    break;
                }
                opened.push_back(std::move(*opening.folder));
            }
            if (store != nullptr && outcome.failed_folder.empty()) {
                outcome.count = vx::import_folders(*store, opened, seconds_now());
            }
            // A count is set only when import ran, which needs a non-null store, so store is
            // usable below.
            if (outcome.count) {
                // The rows shown now learn their saves, so that Download all
                // passes over what was imported without another search.
                const ListOrigin origin = tracks_.list_origin();
                const std::vector<TrackRow> rows = tracks_.rows(origin.generation);
                const auto saves = store->saves_of(identities_of(origin.address.view(), rows));
                for (std::size_t index = 0; index < rows.size(); ++index) {
                    // The row's mark is passed back unchanged; only its earlier save is refreshed.
                    tracks_.set_known(rows[index].handle, rows[index].memory.marked,
                                      earlier_save(saves[index]));
                }
            }
            if (done) {
                done(outcome);
            }
        });
}

void ListKeeper::flush() {
    // The posted keep runs after every job posted before it, and drain returns only once it has
    // run.
    worker_.post([this](CollectionStore* store) { keep(store); });
    worker_.drain();
}

std::optional<ListKeeper::NewOnlyRows> ListKeeper::new_only_rows(std::uint64_t generation,
                                                                 std::int64_t run_start) {
    std::optional<NewOnlyRows> chosen;
    // chosen is captured by reference, which relies on drain below waiting for this job before
    // chosen is returned.
    worker_.post([&](CollectionStore* store) {
        if (store == nullptr) {
            return;
        }
        const ListOrigin origin = tracks_.list_origin();
        const std::vector<TrackRow> rows = tracks_.rows(generation);
        // A list that is no longer of this generation leaves chosen empty, the same result as
        // having no collection.
        if (origin.generation != generation) {
            return;
        }
        const auto taken = store->new_only(origin.address.view(),
                                           identities_of(origin.address.view(), rows), run_start);
        if (!taken) {
            return;
        }
        chosen.emplace();
        chosen->first_run = taken->first_run;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            // taken->taken is indexed by row; the rows it takes are returned by handle, in list
            // order.
            if (taken->taken[index]) {
                chosen->rows.push_back(rows[index].handle);
            }
        }
    });
    worker_.drain();
    return chosen;
}

void ListKeeper::keep(CollectionStore* store) {
    // Changes are taken before the null check, so with no collection they are still consumed and
    // do not pile up.
    const TrackListChanges changes = tracks_.take_unsaved_changes();
    if (store == nullptr) {
        return;
    }
    const bool keeps_list = last_list_ == LastList::kept;
    // Example: kept_generation_ 3 and changes of generation 4 mean a new list, written whole; a
    // later tick with generation 4 again writes only rows first_changed to last_changed.
    if (changes.generation != kept_generation_) {
        // A new list: written whole. The empty list of a window that has not
        // searched yet is no list, and leaves the last one as it is.
        const Text address = tracks_.list_address();
        const std::vector<TrackRow> rows = tracks_.rows(changes.generation);
        // A list that moved on after the changes were taken, or has no address yet, writes nothing
        // and leaves kept_generation_, so a later tick tries the whole write again.
        if (tracks_.generation() != changes.generation || address.empty()) {
            return;
        }
        learn_addresses(*store, address.view(), rows);
        // A run that keeps no last list still marks the generation as kept, so later ticks take
        // the changed-rows path and only learn addresses.
        if (!keeps_list) {
            kept_generation_ = changes.generation;
            return;
        }
        StoredList list{address.str(), {}};
        list.rows.reserve(rows.size());
        for (const TrackRow& row : rows) {
            list.rows.push_back(stored_row(row));
        }
        // kept_generation_ moves only on a successful write; after a failure the generation still
        // differs, so the next tick writes the whole list again.
        if (store->replace_last_list(list)) {
            kept_generation_ = changes.generation;
        }
        return;
    }
    // A negative first_changed means no row changed since the last tick.
    if (changes.first_changed < 0) {
        return;
    }
    const std::vector<TrackRow> rows =
        tracks_.rows(changes.generation, changes.first_changed, changes.last_changed);
    // Identities depend on the list's address, so addresses are learned only while the origin is
    // still of this generation.
    if (const ListOrigin origin = tracks_.list_origin(); origin.generation == changes.generation) {
        learn_addresses(*store, origin.address.view(), rows);
    }
    if (!keeps_list) {
        return;
    }
    std::vector<ChangedRow> changed;
    changed.reserve(rows.size());
    for (const TrackRow& row : rows) {
        changed.push_back(ChangedRow{row.handle.row, stored_row(row)});
    }
    store->update_last_list(changed);
}

void ListKeeper::learn_addresses(CollectionStore& store, std::string_view list_address,
                                 const std::vector<TrackRow>& rows) {
    // Rows not in the list yet (those a restore brings) have no place to be
    // remembered at: they are taught each time.
    const auto in_list = [](const TrackRow& row) { return row.handle.row >= 0; };
    std::vector<TrackRow> fresh;
    for (const TrackRow& row : rows) {
        if (in_list(row) && row.handle.generation != learned_generation_) {
            learned_generation_ = row.handle.generation;
            learned_.clear();
        }
        const auto learned = in_list(row) ? learned_.find(row.handle.row) : learned_.end();
        // Rows with no MP3 address are never taught.
        if (!row.mp3_address.empty() &&
            (learned == learned_.end() || learned->second != row.mp3_address.view())) {
            fresh.push_back(row);
        }
    }
    if (fresh.empty()) {
        return;
    }
    const std::vector<std::string> identities = identities_of(list_address, fresh);
    std::vector<TrackAddress> addresses;
    addresses.reserve(fresh.size());
    for (std::size_t index = 0; index < fresh.size(); ++index) {
        addresses.push_back(TrackAddress{fresh[index].mp3_address.str(), identities[index]});
    }
    // The cache is updated only after a successful learn, so a failed one is retried on the next
    // call.
    if (!store.learn_addresses(addresses)) {
        return;
    }
    for (const TrackRow& row : fresh) {
        if (in_list(row)) {
            learned_.insert_or_assign(row.handle.row, row.mp3_address.str());
        }
    }
}

}  // namespace vx
