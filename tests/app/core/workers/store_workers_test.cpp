// The workers against the track list alone: no window, no event loop.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/core/list/track_file_name.h"
#include "app/core/list/track_name.h"
#include "app/core/workers/workers.h"
#include "app/words/track_status.h"
#include "demo/demo_site.h"
#include "tests/http/raw_server.h"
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
        return WorkerEnvironment{site->addresses(), folder.path(), tracks, controls, slots,
                                 transfers,         policy};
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
    LiveTransferSettings transfers;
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
        EXPECT_EQ(tracks.cell(row, kNameColumn), Text(track_name_from_page(track.name))) << row;
        EXPECT_EQ(tracks.cell(row, kMp3AddressColumn), media_address(track)) << row;
        EXPECT_EQ(tracks.state(row), TrackState{TrackReady{}}) << row;
    }

    ASSERT_TRUE(ended(slots.start(Slot::worker_thread, env(), download_worker)));
    for (int row = 0; row < tracks.row_count(); ++row) {
        const DemoTrack& track = listed[static_cast<std::size_t>(row)];
        EXPECT_EQ(tracks.state(row), TrackState{TrackDone{}}) << row;
        EXPECT_TRUE(file_content(*track_file_name(track_name_from_page(track.name))) ==
                    site->mp3_file(track))
            << row;
    }
}

// Download all on a slow site, and a search of another list while the first
// file arrives: the lane that fetched the old list's first track must not
// mark the new list's first row, whose track it never fetched, and the run
// takes no row of the new list (whose file names it never read).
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
    EXPECT_EQ(tracks.state(0), TrackState{TrackReady{}});
    EXPECT_EQ(tracks.cell(0, kMp3AddressColumn), media_address(site->tracks(2)[0]));
    // Nor any other row of the new list.
    EXPECT_EQ(tracks.state(1), TrackState{TrackReady{}});
    // The old track's file was completed under its own name.
    const DemoTrack& old_track = site->tracks(1)[0];
    EXPECT_TRUE(file_content(*track_file_name(track_name_from_page(old_track.name))) ==
                site->mp3_file(old_track));
    EXPECT_FALSE(std::filesystem::exists(
        folder.path() / *track_file_name(track_name_from_page(site->tracks(2)[0].name))));
}

// A resolve run keeps every redirect hop of a track page on the catalogue
// site: a hop elsewhere, first or later, is a failed fetch and gives no
// identifier, whatever the page elsewhere says.
TEST_F(StoreWorkersTest, ResolveRedirectsStayOnTheCatalogueSite) {
    const auto page = [](const std::string& identifier) {
        return test::http_reply("HTTP/1.1 200 OK", "",
                                "<script>url: musicUrl + '" + identifier + ".mp3',\r\n</script>");
    };
    test::RawServer elsewhere([&page](test::RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(page("elsewhere"));
        }
    });
    const std::string away = elsewhere.url("/play/x.htm");
    test::RawServer catalogue([&](test::RawConnection& connection) {
        const std::string request = connection.read_request();
        const auto moved = [&](const std::string& to) {
            connection.send(test::http_reply("HTTP/1.1 302 Found", "Location: " + to + "\r\n", ""));
        };
        if (request.starts_with("GET /play/1.htm ")) {
            moved(away);
        } else if (request.starts_with("GET /play/2.htm ")) {
            moved("/play/2b.htm");
        } else if (request.starts_with("GET /play/2b.htm ")) {
            connection.send(page("on/site"));
        } else if (request.starts_with("GET /play/3.htm ")) {
            moved("/play/3b.htm");
        } else if (request.starts_with("GET /play/3b.htm ")) {
            moved(away);
        }
    });
    start(DemoSiteOptions{.tracks_per_page = 1});
    std::string base = catalogue.url("/");
    base.pop_back();
    WorkerEnvironment environment = env();
    environment.sites.catalogue_base = Text(base);
    tracks.clear(Text(base) + "/DJlist/index.htm");
    for (const char* link : {"/play/1.htm", "/play/2.htm", "/play/3.htm"}) {
        tracks.set_cell(tracks.append_row(), kLinkColumn, link);
    }
    ASSERT_TRUE(ended(slots.start(Slot::worker_thread, environment, resolve_worker)));

    EXPECT_TRUE(tracks.cell(0, kMp3AddressColumn).empty());
    EXPECT_EQ(tracks.cell(1, kMp3AddressColumn), environment.sites.media_base + "on/site.mp3");
    EXPECT_TRUE(tracks.cell(2, kMp3AddressColumn).empty());
    // The rows left without an address say that their page was not read.
    for (int row : {0, 2}) {
        const std::optional<PageFailure> failure = tracks.row(row)->memory.page_failure;
        ASSERT_TRUE(failure) << row;
        EXPECT_EQ(failure->kind, PageFailure::Kind::unread) << row;
        EXPECT_EQ(failure->host, "127.0.0.1") << row;
    }
    EXPECT_FALSE(tracks.row(1)->memory.page_failure);
    EXPECT_EQ(elsewhere.connections(), 0);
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
    const TrackFailed old_failure{.failure =
                                      failure_of(FailureKind::http_status, {.http_status = 410})};
    const Case cases[] = {
        {"whole file", Fault::none, "ok", true, TrackReady{}, Stop::no, TrackDone{}, ""},
        {"taken again after a failure", Fault::none, "again", true, old_failure, Stop::no,
         TrackDone{}, ""},
        {"refused", Fault::not_found, "refused", true, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::http_status)}, "HTTP 404"},
        {"cut off every time", Fault::cut_off, "cut", true, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::cut_off)}, "（已重试 3 次）"},
        {"name that is no file name", Fault::none, "...", true, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::no_target)}, "曲名无法用作文件名"},
        {"no address", Fault::none, "unresolved", false, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::bad_address)}, "没有试听地址"},
        {"an error page sent as the track", Fault::error_page, "page", true, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::web_page)},
         "服务器返回了网页而不是 MP3 文件"},
        {"half of the file, unasked", Fault::partial, "half", true, TrackReady{}, Stop::no,
         TrackFailed{.failure = failure_of(FailureKind::incomplete_answer)},
         "服务器返回了不完整的内容（已重试 3 次）"},
        {"stopped with progress shown", Fault::cut_off, "halfway", true, TrackReady{},
         Stop::once_retrying, TrackStopped{}, "下次下载从 "},
        {"stopped before any progress", Fault::hang, "hung", true, old_failure,
         Stop::once_requested, old_failure, "HTTP 410"},
    };
    start(DemoSiteOptions{.tracks_per_page = 10, .mp3_size = 64 * 1024});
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
            EXPECT_EQ(failed->failure.kind, std::get<TrackFailed>(c.after).failure.kind);
        }
        const std::string tip = cp936_to_utf8(status_tip(tracks.state(0)));
        if (std::string_view(c.tip).empty()) {
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_THAT(tip, ::testing::HasSubstr(c.tip));
        }
    }
}

}  // namespace
}  // namespace vx
