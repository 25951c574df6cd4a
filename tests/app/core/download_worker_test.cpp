/*
 * These tests drive the Download all button against the demo site, with faults set per media file,
 * and wait for the worker thread to end before checking each row's status, the files in the folder
 * and the requests the media server saw. One test runs two rounds to show that only failed rows
 * are taken again. The other closes the window while a body hangs and expects the worker finished
 * and no file left.
 */
#include <QApplication>
#include <chrono>
#include <string>

#include "tests/support/app_fixture.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

class DownloadTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        DemoSiteOptions options;
        // Eight tracks on page 1, so indexes 0 through 7 are valid.
        options.tracks_per_page = 8;
        start(options);
    }

    const DemoTrack& track(int index) const {
        return site->tracks(1)[static_cast<std::size_t>(index)];
    }
    Text address_of(int index) const {
        return site->addresses().media_base + track(index).media_id + ".mp3";
    }
    // The media server's path for a track, which is what set_fault and the request log key on.
    std::string target_of(int index) const { return "/" + track(index).media_id.str() + ".mp3"; }

    // Rows go straight into the list, ready unless told otherwise, with no search.
    void add_row(const Text& name, const Text& address, const Text& status = kStatusReady) {
        const int row = tracks().append_row();
        tracks().set_cell(row, kNameColumn, name);
        tracks().set_cell(row, kMp3AddressColumn, address);
        tracks().set_cell(row, kStatusColumn, status);
    }

    void download_all() {
        click(kDownloadAllButton);
        // Waiting for the worker thread lets the checks see the final statuses.
        ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    }
};

TEST_F(DownloadTest, FailedFetchesAndUnusableNamesAreMarkedAndRetried) {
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
    // Port 1 on the local host is not the media server, so this row fails without a media request.
    add_row("refused", "http://127.0.0.1:1/x.mp3");
    add_row("cut", address_of(6));
    add_row("unresolved", "");
    add_row("done before", address_of(7), kStatusDone);
    // A row whose status is neither ready nor done nor failed is left untouched, keeping "x".
    add_row("other", address_of(7), "x");
    download_all();

    const char* statuses[] = {
        kStatusDone,   kStatusFailed, kStatusDone,   kStatusDone, kStatusDone, kStatusFailed,
        kStatusFailed, kStatusFailed, kStatusFailed, kStatusDone, "x"};
    for (int row = 0; row < 11; ++row) {
        EXPECT_EQ(tracks().cell(row, kStatusColumn), Text(statuses[row])) << row;
    }
    // The 300-character name is cut to 251 characters so that, with ".mp3", it is 255 bytes.
    const std::string shortened = std::string(251, 'L') + ".mp3";
    EXPECT_EQ(files(), (std::set<std::string>{"a_b_c.mp3", shortened, "dup.mp3", "kept.mp3"}));
    EXPECT_EQ(file_content("a_b_c.mp3"), track(0).mp3);
    EXPECT_EQ(file_content(shortened), track(2).mp3);
    EXPECT_EQ(file_content("dup.mp3"), track(4).mp3);  // the later row wins
    EXPECT_EQ(file_content("kept.mp3"), "old");        // a failure keeps what was there
    // The media requests come from rows 0, 2, 3, 4, 5 and 7; row 1 has no usable name, row 8 no
    // address, row 9 is done, and row 10 is skipped.
    EXPECT_EQ(requests_to("media").size(), 6u);

    // The next Download all takes the failed rows again, and only those.
    site->set_fault(target_of(5), Fault::none);
    site->set_fault(target_of(6), Fault::none);
    site->clear_requests();
    download_all();
    EXPECT_EQ(tracks().cell(5, kStatusColumn), Text(kStatusDone));
    EXPECT_EQ(tracks().cell(7, kStatusColumn), Text(kStatusDone));
    for (const int row : {1, 6, 8}) {
        EXPECT_EQ(tracks().cell(row, kStatusColumn), Text(kStatusFailed)) << row;
    }
    EXPECT_EQ(file_content("kept.mp3"), track(5).mp3);
    EXPECT_EQ(file_content("cut.mp3"), track(6).mp3);
    // Only rows 5 and 7 reach the media server; rows 1, 6 and 8 fail again as before.
    EXPECT_EQ(requests_to("media").size(), 2u);
}

TEST_F(DownloadTest, ClosingDuringADownloadLeavesNoPartialFile) {
    // The body hangs, so the download is still under way when the window closes.
    site->set_fault(target_of(0), Fault::hang);
    add_row("closing", address_of(0));
    window->show();
    click(kDownloadAllButton);
    const auto download = worker_slots().worker_thread();
    // Close only once the request has reached the media server, so the close lands mid-body.
    ASSERT_TRUE(wait_for([&] { return !requests_to("media").empty(); }));

    window->close();
    // close returns only once the worker has finished and the partial file is gone.
    EXPECT_TRUE(download->finished());
    EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace vx::testing_support
