// The workers against the track list alone: no window, no event loop.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/core/track_file_name.h"
#include "app/core/workers.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

class StoreWorkersTest : public ::testing::Test {
  protected:
    void start(DemoSiteOptions options = {}) {
        site = std::make_unique<DemoSite>(options);
        // Retries wait for nothing, unless a test holds them until Stop.
        policy.wait = [this](std::chrono::milliseconds, const TransferControl* control) {
            ++retry_waits;
            while (hold_retries && !control->stopped()) {
                std::this_thread::sleep_for(2ms);
            }
            return !control->stopped();
        };
    }

    WorkerEnvironment env() {
        return WorkerEnvironment{
            site->addresses(), folder.path(), tracks, controls, slots, {}, policy, nullptr};
    }

    static bool wait_until(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    static bool ended(const std::shared_ptr<Worker>& worker) {
        return worker != nullptr &&
               worker->wait_finished_until(std::chrono::steady_clock::now() + 10s);
    }

    // Search the list of `kind` and wait for it and its resolve run.
    void search(int kind) {
        controls.set_address(site->list_page_address(kind));
        ASSERT_TRUE(ended(slots.start(Slot::search_thread, env(), search_worker)));
        ASSERT_TRUE(ended(slots.worker_thread()));
    }

    Text media_address(const DemoTrack& track) const {
        return site->addresses().media_base + track.media_id + ".mp3";
    }
    std::string file_content(const std::filesystem::path& name) const {
        std::ifstream in(folder.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempFolder folder;
    std::unique_ptr<DemoSite> site;
    RetryPolicy policy;
    std::atomic<int> retry_waits{0};
    std::atomic<bool> hold_retries{false};
    TrackList tracks;
    ControlValues controls;
    // Last, so that it goes first: it stops and joins the workers.
    WorkerSlots slots;
};

// The whole flow against the demo site: search, resolve, download.
TEST_F(StoreWorkersTest, SearchResolveAndDownloadTheDemoList) {
    start(DemoSiteOptions{.tracks_per_page = 5});
    search(3);
    const auto& listed = site->tracks(3);
    ASSERT_EQ(tracks.row_count(), static_cast<int>(listed.size()));
    for (int row = 0; row < tracks.row_count(); ++row) {
        const DemoTrack& track = listed[static_cast<std::size_t>(row)];
        EXPECT_EQ(tracks.cell(row, kNameColumn), track.name) << row;
        EXPECT_EQ(tracks.cell(row, kMp3AddressColumn), media_address(track)) << row;
        EXPECT_EQ(tracks.state(row), TrackState{TrackReady{}}) << row;
    }

    ASSERT_TRUE(ended(slots.start(Slot::worker_thread, env(), download_worker)));
    for (int row = 0; row < tracks.row_count(); ++row) {
        const DemoTrack& track = listed[static_cast<std::size_t>(row)];
        EXPECT_EQ(tracks.state(row), TrackState{TrackDone{}}) << row;
        EXPECT_TRUE(file_content(*track_file_name(track.name)) == site->mp3_file(track)) << row;
    }
}

// Download all on a slow site, and a search of another list while the first
// file arrives: the lane that fetched the old list's first track must not
// mark the new list's first row, whose track it never fetched.
TEST_F(StoreWorkersTest, ASearchDuringDownloadAllLeavesTheNewRowsToTheirOwnTracks) {
    constexpr std::size_t kSize = 160 * 1024;
    start(DemoSiteOptions{.tracks_per_page = 2, .mp3_size = kSize, .media_pace = kSize});
    search(1);
    const auto download = slots.start(Slot::worker_thread, env(), download_worker);
    ASSERT_TRUE(
        wait_until([&] { return std::holds_alternative<TrackDownloading>(tracks.state(0)); }));

    search(2);
    ASSERT_TRUE(ended(download));

    // The new first row was never fetched: it is still ready, so the next
    // Download all takes it.
    EXPECT_EQ(tracks.cell(0, kStatusColumn), Text(kStatusReady));
    EXPECT_EQ(tracks.cell(0, kMp3AddressColumn), media_address(site->tracks(2)[0]));
    // The run went on with the rows it reached.
    EXPECT_EQ(tracks.cell(1, kStatusColumn), Text(kStatusDone));
    // The old track's file was completed under its own name.
    const DemoTrack& old_track = site->tracks(1)[0];
    EXPECT_TRUE(file_content(*track_file_name(old_track.name)) == site->mp3_file(old_track));
    EXPECT_FALSE(
        std::filesystem::exists(folder.path() / *track_file_name(site->tracks(2)[0].name)));
}

// How a row ends, by what its fetch met, whether Stop came and whether its
// progress had been shown: the state, and the tooltip that says why.
TEST_F(StoreWorkersTest, EachOutcomeGivesItsStateAndTooltip) {
    enum class Stop { no, once_retrying, once_requested };
    struct Case {
        const char* what;
        Fault fault;
        const char* name;
        bool resolved;  // the row has its MP3 address
        TrackState before;
        Stop stop;
        TrackState after;  // the failure's reason is checked as a part of the tip
        const char* tip;   // UTF-8, a part of it; empty: no tip
    };
    const Text old_reason = utf8_to_cp936("旧的原因");
    const Case cases[] = {
        {"whole file", Fault::none, "ok", true, TrackReady{}, Stop::no, TrackDone{}, ""},
        {"taken again after a failure", Fault::none, "again", true,
         TrackFailed{FetchFailure::http_status, old_reason}, Stop::no, TrackDone{}, ""},
        {"refused", Fault::not_found, "refused", true, TrackReady{}, Stop::no,
         TrackFailed{FetchFailure::http_status, {}}, "HTTP 404"},
        {"cut off every time", Fault::cut_off, "cut", true, TrackReady{}, Stop::no,
         TrackFailed{FetchFailure::cut_off, {}}, "（已重试 3 次）"},
        {"name that is no file name", Fault::none, "...", true, TrackReady{}, Stop::no,
         TrackFailed{FetchFailure::no_target, {}}, "曲名无法用作文件名"},
        {"no address", Fault::none, "unresolved", false, TrackReady{}, Stop::no,
         TrackFailed{FetchFailure::bad_address, {}}, "没有试听地址"},
        {"stopped with progress shown", Fault::cut_off, "halfway", true, TrackReady{},
         Stop::once_retrying, TrackReady{}, ""},
        {"stopped before any progress", Fault::hang, "hung", true,
         TrackFailed{FetchFailure::http_status, old_reason}, Stop::once_requested,
         TrackFailed{FetchFailure::http_status, old_reason}, "旧的原因"},
    };
    start(DemoSiteOptions{.tracks_per_page = 8, .mp3_size = 64 * 1024});
    const auto& listed = site->tracks(4);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoTrack& track = listed[static_cast<std::size_t>(index++)];
        const std::string target = "/" + track.media_id.str() + ".mp3";
        site->set_fault(target, c.fault);
        site->clear_requests();
        hold_retries = c.stop == Stop::once_retrying;
        retry_waits = 0;

        tracks.clear();
        const RowHandle row = tracks.append_row();
        tracks.set_cell(row, kNameColumn, c.name);
        tracks.set_cell(row, kMp3AddressColumn, c.resolved ? media_address(track) : Text());
        tracks.set_state(row, c.before);
        const auto download = slots.start(Slot::worker_thread, env(), download_worker);
        if (c.stop == Stop::once_retrying) {
            ASSERT_TRUE(wait_until([&] { return retry_waits > 0; }));
            EXPECT_TRUE(std::holds_alternative<TrackDownloading>(tracks.state(0)));
            slots.stop_slots();
        } else if (c.stop == Stop::once_requested) {
            ASSERT_TRUE(wait_until([&] { return !site->requests().empty(); }));
            slots.stop_slots();
        }
        ASSERT_TRUE(ended(download));
        site->set_fault(target, Fault::none);

        const TrackState after = tracks.state(0);
        EXPECT_EQ(after.index(), c.after.index());
        if (const auto* failed = std::get_if<TrackFailed>(&after)) {
            EXPECT_EQ(failed->kind, std::get<TrackFailed>(c.after).kind);
        }
        const std::string tip = cp936_to_utf8(tracks.tip(row, kStatusColumn));
        if (std::string_view(c.tip).empty()) {
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_THAT(tip, ::testing::HasSubstr(c.tip));
        }
    }
}

}  // namespace
}  // namespace vx
