#include "app/cli/sync_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "app/cli/stop_signals.h"
#include "app/cli/terminal_text.h"
#include "app/collection/collection_file.h"
#include "app/collection/list_keeper.h"
#include "app/collection/opening_note.h"
#include "app/core/list/track_state.h"
#include "app/core/places/folder_claim.h"
#include "app/core/places/program_directory.h"
#include "app/core/places/xdg_base_folder.h"
#include "app/core/playlist/list_playlist.h"
#include "app/core/session/session.h"
#include "app/core/site/mp3_address.h"
#include "app/core/site/site_addresses.h"
#include "app/settings/music_location.h"
#include "app/settings/settings_file.h"
#include "app/words/download_status.h"
#include "app/words/list_hint.h"
#include "app/words/playlist_words.h"
#include "app/words/settings_words.h"
#include "app/words/track_page_failure.h"
#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// How often the run looks at the track list: ten times a second, the most a
// terminal is redrawn.
constexpr int kTickMs = 100;

std::string utf8(const Text& text) {
    return cp936_to_utf8(text.view());
}

// A row whose page gave no track to fetch says why, and shows no address.
TrackLine track_line(const TrackRow& row) {
    if (!names_a_track(row.mp3_address)) {
        return {row.handle.row, row.name.str(), utf8(row.link), std::string(),
                utf8(row.memory.page_failure ? page_failure_reason(*row.memory.page_failure)
                                             : no_address_reason())};
    }
    return {row.handle.row, row.name.str(), utf8(row.link), utf8(row.mp3_address)};
}

std::string_view failure_kind_name(FailureKind failure) {
    switch (failure) {
        case FailureKind::bad_address:
            return "bad_address";
        case FailureKind::no_target:
            return "no_target";
        case FailureKind::stopped:
            return "stopped";
        case FailureKind::no_connection:
            return "no_connection";
        case FailureKind::connection_reset:
            return "connection_reset";
        case FailureKind::cut_off:
            return "cut_off";
        case FailureKind::timed_out:
            return "timed_out";
        case FailureKind::too_slow:
            return "too_slow";
        case FailureKind::http_status:
            return "http_status";
        case FailureKind::too_large:
            return "too_large";
        case FailureKind::disk_full:
            return "disk_full";
        case FailureKind::write_failed:
            return "write_failed";
        case FailureKind::target_busy:
            return "target_busy";
        case FailureKind::empty_body:
            return "empty_body";
        case FailureKind::incomplete_answer:
            return "incomplete_answer";
        case FailureKind::web_page:
            return "web_page";
        case FailureKind::not_audio:
            return "not_audio";
        case FailureKind::out_of_time:
            return "out_of_time";
        case FailureKind::replaced_on_save:
            return "replaced_on_save";
    }
    return "unknown";
}

int terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// SIGPIPE stands for a closed standard output, which stops the run as a
// signal does.
int interrupted_status(int signal) {
    switch (signal) {
        case SIGTERM:
            return kExitTerminated;
        case SIGPIPE:
            return kExitOutputClosed;
        default:
            return kExitInterrupted;
    }
}

// The folder tracks land in: the option's, else the settings', else the
// program's folder (portable or installed) as the window has it.
fs::path chosen_folder(const RunOptions& options, const Settings& settings) {
    if (options.folder) {
        return *options.folder;
    }
    if (settings.download_folder) {
        return *settings.download_folder;
    }
    return choose_program_folders(process_folder_facts(desktop_music_location())).program_dir;
}

// Made when missing, and one that takes a new file: a sync that could save
// nothing there is a usage error, not a run of failures.
bool usable_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Turns what the session tells into output: each ended row once, the
// running downloads and the run's figures.
class RunWatcher {
  public:
    RunWatcher(Session& session, RunOutput& output) : session_(session), output_(output) {}

    // Rows passed over as not new (--new-only), which the run never takes.
    void set_not_new(int rows) { not_new_ = rows; }

    // `resolve_over`: no row gets an address any more, so every row is told
    // as resolved, with or without one.
    void look(bool force_draw = false, bool resolve_over = false) {
        tell_resolved(resolve_over);
        SessionNews news = session_.take_news();
        for (const RowEnded& ended : news.ended_rows) {
            tell(ended);
        }
        if (!news.runs.empty()) {
            figures_ = news.runs.back();
        }
        if (const auto running = session_.running_figures(RunPace::Clock::now())) {
            figures_ = *running;
        }
        output_.progress(running_tracks(), summary(), force_draw);
    }

    RunSummary summary() const {
        return RunSummary{
            .done = figures_.fetched,
            .unchanged = figures_.unchanged,
            .failed = figures_.failed,
            .skipped = figures_.skipped,
            .not_new = not_new_,
            .left = figures_.left(),
            .bytes_per_second = figures_.bytes_per_second.value_or(0),
            .seconds_left = figures_.time_left ? std::optional<double>(figures_.time_left->count())
                                               : std::nullopt,
        };
    }

  private:
    void tell_resolved(bool resolve_over) {
        const TrackList& tracks = session_.tracks();
        for (const TrackRow& row : tracks.rows(tracks.generation(), told_resolved_)) {
            if (!resolve_over && !names_a_track(row.mp3_address) && !row.memory.page_failure) {
                break;  // told in list order
            }
            output_.resolved(track_line(row));
            ++told_resolved_;
        }
    }

    void tell(const RowEnded& ended) {
        const std::optional<TrackRow> row = session_.tracks().row(ended.row.row);
        if (!row || row->handle != ended.row) {
            return;
        }
        switch (ended.how) {
            case RowEnding::fetched:
                output_.done(track_line(*row));
                break;
            case RowEnding::unchanged:
                output_.unchanged(track_line(*row));
                break;
            case RowEnding::skipped:
                output_.skipped(track_line(*row));
                break;
            case RowEnding::failed:
                if (const auto* failed = std::get_if<TrackFailed>(&row->state)) {
                    output_.failed(track_line(*row), failure_kind_name(failed->failure.kind),
                                   utf8(download_failure_reason(*failed)));
                }
                break;
        }
    }

    std::vector<RunningTrack> running_tracks() const {
        std::vector<RunningTrack> running;
        const TrackList& tracks = session_.tracks();
        for (const TrackRow& row : tracks.rows(tracks.generation())) {
            if (const auto* loading = std::get_if<TrackDownloading>(&row.state)) {
                running.push_back(RunningTrack{track_line(row), loading->received, loading->total,
                                               loading->bytes_per_second.value_or(0)});
            }
        }
        return running;
    }

    Session& session_;
    RunOutput& output_;
    RunFigures figures_;
    int not_new_ = 0;
    int told_resolved_ = 0;
};

// How the collection's file opened, handed over from the collection's thread.
class OpeningNews {
  public:
    CollectionWorker::Opened callback() {
        return [this](CollectionStatus status, const fs::path& put_aside) {
            {
                const std::lock_guard lock(mutex_);
                opened_ = {status, put_aside};
            }
            arrived_.notify_all();
        };
    }

    // Waits for the file to be opened: a moment, before any job of the run.
    std::pair<CollectionStatus, fs::path> wait() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return opened_.has_value(); });
        return *opened_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<std::pair<CollectionStatus, fs::path>> opened_;
};

std::string_view opening_event(CollectionStatus status, const fs::path& put_aside) {
    if (!put_aside.empty()) {
        return "collection_put_aside";
    }
    return status == CollectionStatus::too_new ? "collection_too_new" : "collection_unavailable";
}

std::string_view playlist_event(PlaylistSaving::Kind kind) {
    switch (kind) {
        case PlaylistSaving::Kind::written:
            return "playlist_saved";
        case PlaylistSaving::Kind::in_the_way:
            return "playlist_skipped";
        case PlaylistSaving::Kind::failed:
            break;
    }
    return "playlist_failed";
}

}  // namespace

int run_tracks(const RunOptions& options, const Settings& settings, const SiteAddresses& sites,
               bool download, OutputMode mode) {
    RunOutput output(mode, options.quiet, stdout, stderr, terminal_columns());
    if (const auto narrowed = make_password_settings_private()) {
        output.notice("settings_made_private", utf8(settings_made_private_note(*narrowed)));
    }

    // A media server the settings name wrongly is said, not quietly dropped:
    // every row would fail for it.
    std::optional<Text> media_base;
    if (options.media_base) {
        media_base = Text(*options.media_base);
    } else if (const std::optional<std::string>& setting = settings.media_base) {
        if (!valid_media_base(*setting)) {
            const auto file = settings_file_in_use();
            output.message((file ? translated("SyncRun",
                                              "设置文件 %1 中的 [site] media_base 无效（须为以“/”"
                                              "结尾的 http 或 https 地址）：%2")
                                       .arg(QString::fromStdString(file->string()),
                                            QString::fromStdString(terminal_safe(*setting)))
                                 : translated("SyncRun",
                                              "设置文件中的 [site] media_base 无效（须为以“/”结尾"
                                              "的 http 或 https 地址）：%1")
                                       .arg(QString::fromStdString(terminal_safe(*setting))))
                               .toStdString());
            return kExitUsage;
        }
        media_base = Text(*setting);
    }

    TransferSettings transfers = settings.transfers;
    transfers.parallel_downloads =
        options.parallel_downloads.value_or(transfers.parallel_downloads);
    transfers.parallel_resolves = options.parallel_resolves.value_or(transfers.parallel_resolves);
    transfers.connections_per_file =
        options.connections_per_file.value_or(transfers.connections_per_file);
    transfers.max_download_kbps = options.max_download_kbps.value_or(transfers.max_download_kbps);

    const fs::path folder = chosen_folder(options, settings);
    std::unique_ptr<FolderClaim> claim;
    if (download) {
        if (folder.empty() || !usable_folder(folder)) {
            output.message(translated_utf8("SyncRun", "无法创建或写入下载文件夹：") +
                           folder.string());
            return kExitUsage;
        }
        const ProgramFolders places =
            choose_program_folders(process_folder_facts(desktop_music_location()));
        claim = std::make_unique<FolderClaim>(locks_dir_of(places.data_dir), folder);
        if (claim->result() == FolderClaim::Result::held) {
            output.message(
                translated_utf8("SyncRun", "下载文件夹正被另一个 Vellumix 窗口或 sync 使用：") +
                folder.string());
            return kExitFolderInUse;
        }
        // Without the lock another run could write the same files at once.
        if (claim->result() == FolderClaim::Result::unchecked) {
            const fs::path locks = locks_dir_of(places.data_dir);
            output.message(translated_utf8("SyncRun", "无法锁定下载文件夹，没有下载：") +
                           folder.string() +
                           (locks.empty() ? translated_utf8("SyncRun", "（找不到用户的数据文件夹）")
                                          : translated("SyncRun", "（锁文件夹 %1 不可用）")
                                                .arg(QString::fromStdString(locks.string()))
                                                .toStdString()));
            return kExitUsage;
        }
    }

    StopSignals stop_signals;
    Session session(sites, transfers);
    const RunChoices choices{
        .download_folder = folder,
        .proxy = options.proxy.value_or(settings.proxy),
        .media_base = media_base,
        .all_pages = options.all_pages.value_or(settings.all_pages),
        .skip_collected = options.skip_collected.value_or(settings.skip_collected),
        .fix_tags = options.fix_tags || settings.fix_tags,
    };
    TrackList& tracks = session.tracks();
    // The same collection as the window's: a sync's visits and saves are
    // recorded, and the window's last list is left as it was.
    OpeningNews opening;
    ListKeeper* keeper = nullptr;
    if (download) {
        auto kept = std::make_unique<ListKeeper>(
            collection_file_path(environment_text(std::getenv("XDG_DATA_HOME")),
                                 home_folder(std::getenv("HOME")), kCollectionFileName),
            tracks, ListKeeper::Events{.opened = opening.callback(), .restored = {}, .visited = {}},
            ListKeeper::LastList::left_alone);
        keeper = kept.get();
        session.keep_with(std::move(kept));
        // A file put aside, or no collection, is said before the run starts.
        const auto [status, put_aside] = opening.wait();
        if (const Text note = collection_opening_note(status, put_aside); !note.empty()) {
            output.notice(opening_event(status, put_aside), utf8(note));
        }
    }
    const std::int64_t run_start = seconds_now();

    const Text address = options.list_address ? Text(utf8_to_cp936(*options.list_address))
                                              : list_index_address(sites);
    session.controls().set_address(address);

    RunWatcher watcher(session, output);
    int stop_signal = 0;
    // Runs the loop while `busy` holds; a stop signal stops every worker and
    // waits for them to end (the second Ctrl+C does not wait).
    const auto wait_while = [&](const auto& busy, bool draw) {
        while (busy()) {
            const StopSignals::Arrived arrived = stop_signals.wait(kTickMs);
            if (arrived.resized && mode == OutputMode::terminal) {
                output.set_columns(terminal_columns());
            }
            if (arrived.stop_signal != 0 && stop_signal == 0) {
                stop_signal = arrived.stop_signal;
                session.close();
            }
            if (draw) {
                watcher.look(arrived.resized);
            }
            // Nobody reads any more (`sync --json | head`): Stop, as Ctrl+C.
            if (output.out_closed() && stop_signal == 0) {
                stop_signal = SIGPIPE;
                session.close();
            }
        }
    };

    session.search(choices);
    wait_while([&] { return session.searching(); }, false);
    if (stop_signal != 0) {
        return interrupted_status(stop_signal);
    }
    const SearchOutcome outcome = session.search_outcome();
    // A further page that failed keeps the rows read before it: they are
    // fetched, and the run still ends as one that did not get everything.
    const bool list_cut_short =
        outcome.kind != SearchOutcome::Kind::found_tracks && tracks.row_count() > 0;
    if (outcome.kind != SearchOutcome::Kind::found_tracks) {
        output.message(utf8(empty_list_hint(outcome)));
        if (!list_cut_short) {
            session.close();
            return kExitNoList;
        }
    }
    if (!download) {
        wait_while([&] { return session.resolving(); }, false);
        if (stop_signal != 0) {
            return interrupted_status(stop_signal);
        }
        bool rows_without_address = false;
        for (int index = 0; index < tracks.row_count() && !output.out_closed(); ++index) {
            if (const auto row = tracks.row(index)) {
                rows_without_address = rows_without_address || !names_a_track(row->mp3_address);
                output.list_line(track_line(*row));
            }
        }
        if (output.out_closed()) {
            return kExitOutputClosed;
        }
        return list_cut_short || rows_without_address ? kExitSomeFailed : kExitOk;
    }
    output.listed(utf8(address), tracks.row_count());

    std::optional<std::vector<RowHandle>> only_rows;
    if (options.new_only) {
        keeper->flush();  // the visit is recorded first
        const auto chosen = keeper->new_only_rows(tracks.generation(), run_start);
        if (chosen) {
            only_rows = chosen->rows;
            const int noted = tracks.row_count() - static_cast<int>(chosen->rows.size());
            watcher.set_not_new(noted);
            if (chosen->first_run && noted > 0) {
                output.notice("new_only_began",
                              translated("SyncRun",
                                         "第一次对此列表使用 --new-only：已记下列表现有的 %1 "
                                         "首曲目，本次不下载它们；以后的运行只下载新出现的曲目。")
                                  .arg(noted)
                                  .toStdString());
            }
        } else {
            output.message(
                translated_utf8("SyncRun", "曲目库不可用，无法分辨新曲目：下载全部曲目。"));
        }
    }
    // Downloads start while the track pages are still read: each row is
    // taken as its address arrives.
    session.download(choices, std::move(only_rows));
    wait_while([&] { return session.download_running() || session.resolving(); }, true);
    watcher.look(true, true);
    keeper->flush();  // every save is recorded before the run ends
    // As the window's: a run that was stopped leaves the playlist as it was.
    if (stop_signal == 0 && (options.playlist || settings.playlist)) {
        const PlaylistSaving playlist = save_list_playlist(tracks, folder);
        output.notice(playlist_event(playlist.kind), playlist_note(playlist));
    }
    RunSummary summary = watcher.summary();
    summary.interrupted = stop_signal != 0;
    summary.seconds_left.reset();
    output.summary(summary);
    if (stop_signal != 0) {
        return interrupted_status(stop_signal);
    }
    if (output.out_closed()) {
        return kExitOutputClosed;  // the end went unread
    }
    return summary.failed > 0 || list_cut_short ? kExitSomeFailed : kExitOk;
}

}  // namespace vx
