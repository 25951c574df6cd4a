#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/core/list/track_file_name.h"
#include "app/core/list/unique_track_names.h"
#include "app/core/run/worker_reports.h"
#include "app/core/site/mp3_address.h"
#include "app/core/site/site_addresses.h"
#include "app/core/tags/tag_encoding_fix.h"
#include "app/core/workers/names_in_flight.h"
#include "app/core/workers/progress_cell.h"
#include "app/core/workers/resolve_watch.h"
#include "app/core/workers/transfer_lanes.h"
#include "app/core/workers/workers.h"
#include "download/fetch_retry.h"
#include "download/origin_attributes.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

// The rows of the list as the run found it: their file names, numbered over
// the whole list so that the same list gives the same names whichever rows
// are due, and the list's generation. Read by a stopped worker, it is
// incomplete: the worker ends rather than use it.
struct RunNames {
    std::vector<std::optional<std::string>> file_names;
    std::uint64_t generation = 0;
};

RunNames read_run_names(PacedTrackList& tracks, int rows, const std::filesystem::path& folder) {
    std::vector<ListedTrack> listed;
    RunNames run;
    for (int index = 0; index < rows; ++index) {
        const std::optional<TrackRow> track = tracks.row(index);
        listed.push_back(track ? ListedTrack{track->name.str(), track->mp3_address.str()}
                               : ListedTrack{});
        if (track && run.generation == 0) {
            run.generation = track->handle.generation;
        }
    }
    run.file_names = unique_track_names(listed, folder);
    return run;
}

// For each row whose name cleans to the same file name as another row's, the
// indexes of all those rows; empty for the others.
std::vector<std::vector<int>> namesake_groups(PacedTrackList& tracks, int rows) {
    std::map<std::string, std::vector<int>> by_name;
    for (int index = 0; index < rows; ++index) {
        if (const std::optional<TrackRow> track = tracks.row(index)) {
            if (auto clean = track_file_name(track->name.str())) {
                by_name[*clean].push_back(index);
            }
        }
    }
    std::vector<std::vector<int>> namesakes(static_cast<std::size_t>(rows));
    for (const auto& [clean, group] : by_name) {
        if (group.size() > 1) {
            for (const int index : group) {
                namesakes[static_cast<std::size_t>(index)] = group;
            }
        }
    }
    return namesakes;
}

// How often a lane waiting for the resolve run looks whether it was stopped.
constexpr std::chrono::milliseconds kResolveLook{50};

TrackFailed failed_state(const FileFetchResult& result, const RetryPolicy& policy, bool proxied) {
    const bool retried = result.transient() && !policy.waits.empty();
    return track_failed(result, proxied, retried ? static_cast<int>(policy.waits.size()) : 0);
}

bool in_folder(const std::filesystem::path& folder, const std::optional<std::string>& file_name) {
    std::error_code error;
    return file_name &&
           std::filesystem::exists(std::filesystem::symlink_status(folder / *file_name, error));
}

// Download all takes every due row. Download selected takes the due rows it
// names, and the finished ones whose file is not in today's folder: it is
// fetched there.
bool taken(const TrackRow& track, const WorkerEnvironment& env,
           const std::optional<std::string>& file_name) {
    const auto& only_rows = env.only_rows;
    if (!only_rows) {
        return is_due(track.state);
    }
    if (std::find(only_rows->begin(), only_rows->end(), track.handle) == only_rows->end()) {
        return false;
    }
    return is_due(track.state) || (std::holds_alternative<TrackDone>(track.state) &&
                                   !in_folder(env.download_folder, file_name));
}

// Download all, not Download selected, passes over a track saved before
// when the user asked for that.
bool passed_over(const TrackRow& track, const WorkerEnvironment& env) {
    return env.skip_collected && !env.only_rows && track.memory.earlier_save.has_value();
}

// The track now in place, with its size and validator as the file says.
SavedTrack saved_track(const TrackRow& track, const Text& site, const std::filesystem::path& folder,
                       const std::string& file_name) {
    SavedTrack saved{track.link, track.name, track.mp3_address, folder, file_name, 0, {}, site};
    const UniqueFd file(
        ::open((folder / file_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        saved.size = static_cast<std::uint64_t>(info.st_size);
        if (const std::optional<TrackOrigin> origin = read_track_origin(file.get())) {
            saved.validator = recorded_validator(*origin);
        }
    }
    return saved;
}

// The tags made Unicode on the finished body, before it is recorded and
// moved into place, so that what the collection keeps is the tagged file. A
// file whose tags cannot be read or are not code page 936 is kept as it came,
// with a note; only a rewrite that failed part way fails the track.
FinishStep tag_fix_step(std::string title_utf8, std::optional<TagsLeft>& left) {
    return [title = std::move(title_utf8), &left](int fd) -> std::optional<Failure> {
        const TagFixOutcome outcome = fix_tag_encoding(fd, title);
        left = outcome.left;
        if (outcome.write_failed) {
            return failure_of(FailureKind::write_failed);
        }
        return std::nullopt;
    };
}

TrackState stopped_state(const FileFetchResult& result) {
    if (result.received > 0) {
        return TrackStopped{result.received, result.total};
    }
    return TrackReady{};
}

}  // namespace

void download_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    TrackList& unpaced = context.env.tracks;
    NamesInFlight names_in_flight;

    const int rows = tracks.row_count();
    const RunNames names = read_run_names(tracks, rows, context.env.download_folder);
    if (tracks.stopped()) {
        return;
    }
    // The site of this run's list: a newer list's is none of its business.
    const ListOrigin origin = unpaced.list_origin();
    const Text site =
        origin.generation == names.generation ? catalogue_site_of(origin.address.view()) : Text();
    // Rows whose names clean to one file name are told apart by their MP3
    // addresses, which a resolve run may still be finding: such rows get
    // their names once all of them are known, from the list as it is then.
    const std::vector<std::vector<int>> namesakes = namesake_groups(tracks, rows);
    std::mutex late_names_mutex;
    std::map<int, std::optional<std::string>> late_names;
    const auto name_of = [&](int index) -> std::optional<std::string> {
        const std::lock_guard lock(late_names_mutex);
        if (const auto late = late_names.find(index); late != late_names.end()) {
            return late->second;
        }
        return names.file_names[static_cast<std::size_t>(index)];
    };
    const auto late_names_known = [&](int index) {
        const std::lock_guard lock(late_names_mutex);
        return late_names.contains(index);
    };
    // The rows this run takes, in list order, until a lane takes them.
    std::vector<int> waiting;
    for (int index = 0; index < rows; ++index) {
        const std::optional<TrackRow> track = tracks.row(index);
        if (track && taken(*track, context.env, name_of(index))) {
            waiting.push_back(index);
        }
    }
    if (tracks.stopped()) {
        return;
    }
    const int due = static_cast<int>(waiting.size());
    // Told to the window as the run goes: the task bar's progress, and the
    // counts when it ends.
    DownloadRunScope run(context.env.reports, due);
    const auto lanes = [&transfers = context.env.transfers] {
        return transfers.now().parallel_downloads;
    };
    // A lane takes the first waiting row that has its address, or that no
    // resolve run will reach any more (it then fails with its reason): it
    // never waits behind a row whose page is still to be read.
    std::mutex waiting_mutex;
    const ResolveWatch* watch = context.env.resolve_watch.get();
    const NextRow next_row = [&]() -> std::optional<int> {
        for (;;) {
            {
                const std::lock_guard lock(waiting_mutex);
                if (waiting.empty()) {
                    return std::nullopt;
                }
                const auto resolved = [&](int index) {
                    const std::optional<TrackRow> track = unpaced.row(index);
                    return !track || track->handle.generation != names.generation ||
                           names_a_track(track->mp3_address) || watch == nullptr ||
                           !watch->will_reach(names.generation, index);
                };
                for (auto it = waiting.begin(); it != waiting.end(); ++it) {
                    const std::vector<int>& group = namesakes[static_cast<std::size_t>(*it)];
                    const bool ready =
                        resolved(*it) && std::all_of(group.begin(), group.end(), resolved);
                    if (ready) {
                        const int index = *it;
                        waiting.erase(it);
                        return index;
                    }
                }
            }
            if (context.control.stopped()) {
                return std::nullopt;
            }
            watch->wait_for_change(kResolveLook);
        }
    };
    // Each row's step says false once the run was stopped: the run then ends
    // unfinished.
    const bool ran = run_in_lanes(lanes, next_row, context.control, [&](int index) {
        // Every later write for this track goes through its handle: once a
        // search has cleared the list, they are dropped rather than marking
        // whatever row now has this index.
        // The first of a group to be taken names the whole group, so that its
        // members are named from one reading of the list.
        const std::vector<int>& group = namesakes[static_cast<std::size_t>(index)];
        if (!group.empty() && !late_names_known(index)) {
            RunNames now = read_run_names(tracks, rows, context.env.download_folder);
            if (tracks.stopped()) {
                return false;
            }
            const std::lock_guard lock(late_names_mutex);
            for (const int member : group) {
                late_names.try_emplace(member, now.file_names[static_cast<std::size_t>(member)]);
            }
        }
        const std::optional<TrackRow> track = tracks.row(index);
        if (!track) {
            return !tracks.stopped();
        }
        // Rows of a later list are not this run's.
        const std::optional<std::string> file_name = name_of(index);
        if (track->handle.generation != names.generation ||
            !taken(*track, context.env, file_name)) {
            return true;
        }
        const RowHandle row = track->handle;
        const Text& address = track->mp3_address;
        // Marks how the row ended and counts it; false, with nothing marked,
        // once Stop has come.
        const auto end_row = [&](const TrackState& state, RowEnding how) {
            if (!pace(context.control)) {
                return false;
            }
            unpaced.set_state(row, state);
            run.row_ended(row, how);
            return true;
        };
        if (passed_over(*track, context.env)) {
            return end_row(TrackCollected{}, RowEnding::skipped);
        }

        // Rows that cannot succeed fail at once, without a request; the next
        // Download all takes them again.
        if (!file_name) {
            return end_row(TrackFailed{.failure = failure_of(FailureKind::no_target)},
                           RowEnding::failed);
        }
        if (!names_a_track(track->mp3_address)) {
            // A page that could not be read says why, not that it had no address.
            return end_row(TrackFailed{.failure = failure_of(FailureKind::bad_address),
                                       .no_address = true,
                                       .page = track->memory.page_failure},
                           RowEnding::failed);
        }

        const NamesInFlight::Claim claim(names_in_flight, *file_name, context.control);
        if (!claim.held()) {
            return false;
        }
        ProgressCell progress(unpaced, row, context.control);
        FileFetchOptions options;
        options.control = &context.control;
        options.on_progress = [&progress](const FetchProgress& now) { progress.show(now); };
        options.rate_limit = context.env.speed_limit;
        options.proxy = context.env.proxy;
        options.connections_per_file =
            static_cast<std::size_t>(context.env.transfers.now().connections_per_file);
        std::optional<TagsLeft> tags_left;
        if (context.env.fix_tags) {
            options.finish_steps.push_back(tag_fix_step(track->name.str(), tags_left));
        }
        // The fetch renames its part file over the target only when the whole
        // body arrived with a success status, so a failure keeps whatever file
        // was there, and the bytes received stay for the next try.
        RetryPolicy policy = context.env.retry_policy;
        policy.wait = [&progress, wait = std::move(policy.wait)](std::chrono::milliseconds span,
                                                                 const TransferControl* control) {
            progress.flush();  // how far the last try got, while the next one waits
            if (wait) {
                return wait(span, control);
            }
            return control == nullptr || control->wait_running_for(span);
        };
        const FileFetchResult result = fetch_with_retries(
            address.view(), context.env.download_folder / *file_name, options, policy);
        progress.close();
        if (result.ok()) {
            unpaced.set_saved_file(row, context.env.download_folder / *file_name);
            if (context.env.track_saved) {
                context.env.track_saved(
                    saved_track(*track, site, context.env.download_folder, *file_name));
            }
        }

        const TrackState done = TrackDone{.unchanged = result.unchanged, .tags_left = tags_left};
        const TrackState outcome =
            result.ok()
                ? done
                : TrackState{failed_state(result, context.env.retry_policy,
                                          goes_through_proxy(context.env.proxy, address.view()))};
        if (!result.failed_with(FailureKind::stopped) &&
            end_row(outcome, !result.ok()       ? RowEnding::failed
                             : result.unchanged ? RowEnding::unchanged
                                                : RowEnding::fetched)) {
            return true;
        }
        // A stopped row is due again, and says how far it got, so the next
        // Download all resumes it; one whose file is complete says so.
        if (progress.shown() || result.ok()) {
            unpaced.set_state(row, result.ok() ? done : stopped_state(result));
        }
        return false;
    });
    if (ran) {
        run.finish();
    }
}

}  // namespace vx
