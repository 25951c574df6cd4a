#include <gmock/gmock.h>

#include <sys/xattr.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/list/track_name.h"
#include "app/words/download_status.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/status_words.h"
#include "text/codepage.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

class DownloadTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        DemoSiteOptions options;
        options.tracks_per_page = 8;
        start(options);
        // Retries wait for nothing here, unless a test holds them until Stop.
        RetryPolicy policy;
        policy.wait = [this](std::chrono::milliseconds span, const TransferControl* control) {
            {
                std::lock_guard lock(waits_mutex);
                retry_waits.push_back(span);
            }
            while (hold_retries && !control->stopped()) {
                std::this_thread::sleep_for(5ms);
            }
            return !control->stopped();
        };
        window->set_retry_policy(policy);
    }

    const DemoTrack& track(int index) const {
        return site->tracks(1)[static_cast<std::size_t>(index)];
    }
    Text address_of(int index) const {
        return site->addresses().media_base + track(index).media_id + ".mp3";
    }
    std::string target_of(int index) const { return "/" + track(index).media_id.str() + ".mp3"; }

    void add_row(const Text& name, const Text& address, const TrackState& state = TrackReady{}) {
        const RowHandle row = tracks().append_row();
        tracks().set_cell(row, kNameColumn, name);
        tracks().set_cell(row, kMp3AddressColumn, address);
        tracks().set_state(row, state);
    }

    std::mutex waits_mutex;
    std::vector<std::chrono::milliseconds> retry_waits;
    std::atomic<bool> hold_retries{false};

    std::size_t waits_seen() {
        std::lock_guard lock(waits_mutex);
        return retry_waits.size();
    }

    void download_all() {
        click(kDownloadAllButton);
        ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    }
};

TEST_F(DownloadTest, FailedFetchesAndUnusableNamesAreMarkedWithTheirReasonAndTakenAgain) {
    const std::string long_name(300, 'L');
    write_file("kept.mp3", "old");
    site->set_fault(target_of(5), Fault::not_found);
    site->set_fault(target_of(6), Fault::cut_off);

    add_row("a/b:c", address_of(0));
    add_row("...", address_of(1));
    add_row(long_name, address_of(2));
    add_row("dup", address_of(3));
    add_row("dup", address_of(4));
    add_row("kept", address_of(5));
    add_row("refused", "http://127.0.0.1:1/x.mp3");
    add_row("cut", address_of(6));
    add_row("unresolved", "");
    add_row("done before", address_of(7), TrackDone{});
    add_row("unmarked", address_of(7), TrackUnmarked{});
    add_row("no identifier", site->addresses().media_base + ".mp3");
    download_all();

    const Text statuses[] = {kStatusDone,   kStatusFailed, kStatusDone,   kStatusDone,
                             kStatusDone,   kStatusFailed, kStatusFailed, kStatusFailed,
                             kStatusFailed, kStatusDone,   Text(),        kStatusFailed};
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(status_text(tracks().state(row)), statuses[row]) << row;
    }
    // Why, in the failed cells' tooltips: a permanent failure is not tried
    // again, a transient one three times more.
    const struct {
        int row;
        const char* says;  // UTF-8
    } reasons[] = {
        {1, "曲名无法用作文件名"},
        {5, "HTTP 404"},
        {6, "无法连接到服务器：连接被拒绝（已重试 3 次）"},
        {7, "传输中断"},
        {8, "没有试听地址"},
        {11, "没有试听地址"},
    };
    for (const auto& reason : reasons) {
        EXPECT_THAT(cp936_to_utf8(status_tip(reason.row)), ::testing::HasSubstr(reason.says))
            << reason.row;
    }
    EXPECT_EQ(waits_seen(), 6u);  // refused and cut, three each
    EXPECT_TRUE(status_tip(0).empty());

    const std::string shortened = std::string(251, 'L') + ".mp3";
    EXPECT_EQ(track_files(), (std::set<std::string>{"a_b_c.mp3", shortened, "dup.mp3",
                                                    "dup (2).mp3", "kept.mp3"}));
    EXPECT_EQ(file_content("a_b_c.mp3"), track(0).mp3);
    EXPECT_EQ(file_content(shortened), track(2).mp3);
    // One name with two links is two tracks, each in a file of its own.
    EXPECT_EQ(file_content("dup.mp3"), track(3).mp3);
    EXPECT_EQ(file_content("dup (2).mp3"), track(4).mp3);
    EXPECT_EQ(file_content("kept.mp3"), "old");  // a failure keeps what was there
    // One request for each fetched row, and four for the cut one.
    EXPECT_EQ(requests_to("media").size(), 9u);

    // The next Download all takes the failed rows again, and only those.
    site->set_fault(target_of(5), Fault::none);
    site->set_fault(target_of(6), Fault::none);
    site->clear_requests();
    download_all();
    EXPECT_EQ(status_text(tracks().state(5)), Text(kStatusDone));
    EXPECT_EQ(status_text(tracks().state(7)), Text(kStatusDone));
    EXPECT_TRUE(status_tip(7).empty());
    for (const int row : {1, 6, 8, 11}) {
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusFailed)) << row;
    }
    EXPECT_EQ(file_content("kept.mp3"), track(5).mp3);
    EXPECT_EQ(file_content("cut.mp3"), track(6).mp3);
    EXPECT_EQ(requests_to("media").size(), 2u);
    // Nothing is left beside the tracks once they are whole.
    EXPECT_EQ(files(), track_files());
}

TEST_F(DownloadTest, ProgressReachesTheCellAndStopLeavesTheRowStoppedWhereItGot) {
    site->set_fault(target_of(0), Fault::cut_off);
    hold_retries = true;
    add_row("cut", address_of(0));
    click(kDownloadAllButton);
    const auto download = worker_slots().worker_thread();
    // Half the body arrived, then the cut: the row shows how far it got while
    // the retry waits.
    ASSERT_TRUE(wait_for([&] { return waits_seen() > 0; }));
    keep_running(60ms);
    const std::string shown = cp936_to_utf8(status_text(tracks().state(0)));
    EXPECT_TRUE(shown == "下载中 49%" || shown == "下载中 50%") << shown;

    click(kStopButton);
    ASSERT_TRUE(wait_ended(download, 2s));
    const std::string stopped = cp936_to_utf8(status_text(tracks().state(0)));
    EXPECT_TRUE(stopped == "已停止 49%" || stopped == "已停止 50%") << stopped;
    EXPECT_TRUE(is_due(tracks().state(0)));
    EXPECT_TRUE(track_files().empty());
    EXPECT_FALSE(files().empty());  // the part file keeps what arrived
}

// What a stopped run received stays in the part file, and the program's next
// run asks only for the rest.
TEST_F(DownloadTest, TheNextRunOfTheProgramResumesWhatTheLastOneReceived) {
    site->set_fault(target_of(0), Fault::cut_off);
    hold_retries = true;
    add_row("resumed", address_of(0));
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] { return waits_seen() > 0; }));
    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    const auto part = program_dir / ".resumed.mp3.part";
    ASSERT_TRUE(std::filesystem::exists(part));
    const auto kept = std::filesystem::file_size(part);
    ASSERT_GT(kept, 0u);

    // A new window in the same folder stands for the program started again.
    window.reset();
    hold_retries = false;
    site->set_fault(target_of(0), Fault::none);
    site->clear_requests();
    window = std::make_unique<MainWindow>(site->addresses(), program_dir, read_settings());
    add_row("resumed", address_of(0));
    download_all();

    EXPECT_EQ(status_text(tracks().state(0)), Text(kStatusDone));
    EXPECT_EQ(file_content("resumed.mp3"), track(0).mp3);
    const auto media = requests_to("media");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(files(), std::set<std::string>{"resumed.mp3"});
}

// A body that takes a few seconds: the row shows its speed, and "paused" for
// as long as its worker is paused, though no byte arrives to say so.
class PacedDownloadTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        DemoSiteOptions options;
        options.tracks_per_page = 1;
        options.mp3_size = 192 * 1024;
        options.media_pace = 64 * 1024;
        start(options);
    }
    std::string status() { return cp936_to_utf8(status_text(tracks().state(0))); }
};

TEST_F(PacedDownloadTest, TheRowShowsTheSpeedAndPausedWhileItsWorkerIsPaused) {
    const DemoTrack& track = site->tracks(1)[0];
    const RowHandle added = tracks().append_row();
    tracks().set_cell(added, kNameColumn, Text(track_name_from_page(track.name)));
    tracks().set_cell(added, kMp3AddressColumn,
                      site->addresses().media_base + track.media_id + ".mp3");
    tracks().set_state(added, TrackReady{});
    click(kDownloadAllButton);

    const std::regex downloading(R"(下载中 \d+% \d+(\.\d)? (B|KB|MB)/s)");
    ASSERT_TRUE(wait_for([&] { return std::regex_match(status(), downloading); })) << status();

    click(kPauseButton);
    ASSERT_TRUE(wait_for([&] { return status().starts_with("已暂停 "); })) << status();
    EXPECT_TRUE(std::regex_match(status(), std::regex(R"(已暂停 \d+%)"))) << status();
    const std::string paused = status();
    keep_running(400ms);
    EXPECT_EQ(status(), paused);

    click(kPauseButton);
    ASSERT_TRUE(wait_for([&] { return status().starts_with("下载中 "); })) << status();
    ASSERT_TRUE(wait_for([&] { return std::regex_match(status(), downloading); })) << status();
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    EXPECT_EQ(status_text(tracks().state(0)), Text(kStatusDone));
}

TEST(DownloadProgressText, PercentWhenTheSizeIsKnownMegabytesWhenNot) {
    const struct {
        std::uint64_t received;
        std::optional<std::uint64_t> total;
        const char* text;  // UTF-8
    } cases[] = {
        {0, 100, "下载中 0%"},
        {37, 100, "下载中 37%"},
        {100, 100, "下载中 100%"},
        {5, 0, "下载中 0.0 MB"},
        {1258291, std::nullopt, "下载中 1.2 MB"},
        {(3ull << 30) + 1, 4ull << 30, "下载中 75%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp936_to_utf8(download_progress_text(c.received, c.total)), c.text);
    }
}

TEST_F(DownloadTest, ClosingDuringADownloadLeavesNoPartialFile) {
    site->set_fault(target_of(0), Fault::hang);
    add_row("closing", address_of(0));
    window->show();
    click(kDownloadAllButton);
    const auto download = worker_slots().worker_thread();
    ASSERT_TRUE(wait_for([&] { return !requests_to("media").empty(); }));

    window->close();
    EXPECT_TRUE(download->finished());
    EXPECT_TRUE(track_files().empty());
}

// A new Search followed by Download all asks only whether each track changed:
// nothing is moved twice, and the rows say why they are done at once.
TEST_F(DownloadTest, SecondRoundAsksOnlyWhetherTracksChangedAndMovesNoBody) {
    {
        const std::filesystem::path probe = program_dir / "probe";
        std::ofstream(probe) << "x";
        const bool works = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        std::filesystem::remove(probe);
        if (!works) {
            GTEST_SKIP() << "the program's folder keeps no user extended attributes";
        }
    }
    for (int index = 0; index < 4; ++index) {
        add_row(Text("track " + std::to_string(index)), address_of(index));
    }
    download_all();
    const auto first_round = requests_to("media");
    ASSERT_EQ(first_round.size(), 4u);
    for (const auto& request : first_round) {
        EXPECT_EQ(request.condition, "") << request.target;
    }

    for (int index = 0; index < 4; ++index) {
        tracks().set_state(row(index), TrackReady{});
    }
    site->clear_requests();
    const std::uint64_t bytes_before = site->media_bytes_sent();
    download_all();
    const auto second_round = requests_to("media");
    ASSERT_EQ(second_round.size(), 4u);
    for (const auto& request : second_round) {
        EXPECT_THAT(request.condition, ::testing::StartsWith("If-None-Match: ")) << request.target;
    }
    EXPECT_EQ(site->media_bytes_sent(), bytes_before);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(status_text(tracks().state(index)), Text(kStatusDone)) << index;
        EXPECT_EQ(cp936_to_utf8(status_tip(index)), "已是最新，未重新下载") << index;
        EXPECT_EQ(file_content("track " + std::to_string(index) + ".mp3"), track(index).mp3);
    }
    EXPECT_EQ(files(), track_files());
}

// Names that differ but clean to one file name get files of their own; two
// long names that begin alike keep hidden files of their own, so each resumes
// its own bytes.
TEST_F(DownloadTest, NamesThatCleanAlikeOrBeginAlikeNeverShareFiles) {
    const std::string common(243, 'L');
    const std::string long_a = common + "AAAAAAA";
    const std::string long_b = common + "BBBBBBB";
    site->set_fault(target_of(2), Fault::cut_off);
    site->set_fault(target_of(3), Fault::cut_off);
    add_row(Text("冲突?曲名"), address_of(0));
    add_row(Text("冲突*曲名"), address_of(1));
    add_row(Text(long_a), address_of(2));
    add_row(Text(long_b), address_of(3));
    download_all();
    EXPECT_EQ(status_text(tracks().state(2)), Text(kStatusFailed));
    EXPECT_EQ(status_text(tracks().state(3)), Text(kStatusFailed));
    // Two part files and two control files for the long names.
    std::size_t hidden = 0;
    for (const auto& name : files()) {
        hidden += name.starts_with(".") ? 1 : 0;
    }
    EXPECT_EQ(hidden, 4u);

    site->set_fault(target_of(2), Fault::none);
    site->set_fault(target_of(3), Fault::none);
    site->clear_requests();
    download_all();
    EXPECT_EQ(file_content("冲突_曲名.mp3"), track(0).mp3);
    EXPECT_EQ(file_content("冲突_曲名 (2).mp3"), track(1).mp3);
    EXPECT_EQ(file_content(long_a + ".mp3"), track(2).mp3);
    EXPECT_EQ(file_content(long_b + ".mp3"), track(3).mp3);
    const auto resumed = requests_to("media");
    ASSERT_EQ(resumed.size(), 2u);
    for (const auto& request : resumed) {
        EXPECT_THAT(request.range, ::testing::StartsWith("bytes=")) << request.target;
    }
    EXPECT_EQ(files(), track_files());
}

// A named pipe planted at a row's hidden control-file name holds up nothing:
// with one lane, the rows after it are still fetched.
TEST_F(DownloadTest, APipeAtAHiddenNameHoldsUpNoRow) {
    const std::filesystem::path pipe = program_dir / ".first.mp3.control";
    ASSERT_TRUE(testing::make_fifo(pipe));
    add_row("first", address_of(0));
    add_row("second", address_of(1));
    testing::FifoWatch watch(pipe, 5s);
    download_all();
    EXPECT_FALSE(watch.step_done()) << "the download waited on the pipe";
    EXPECT_EQ(status_text(tracks().state(0)), Text(kStatusDone));
    EXPECT_EQ(status_text(tracks().state(1)), Text(kStatusDone));
    EXPECT_EQ(file_content("first.mp3"), track(0).mp3);
    EXPECT_EQ(file_content("second.mp3"), track(1).mp3);
    EXPECT_EQ(files(), track_files());
}

}  // namespace
}  // namespace vx::testing_support
