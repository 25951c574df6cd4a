// The download worker splits large files across connections when the
// settings ask for it, through the real window against the demo site.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/core/list/track_name.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_words.h"

namespace vx::testing_support {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

class SplitWorkerTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        DemoSiteOptions options;
        options.tracks_per_page = 2;
        options.mp3_size = 6 * kMiB;
        options.media_pace = 2 * kMiB;
        start(options);
    }
};

TEST_F(SplitWorkerTest, TwoLanesEachFetchTheirFileOnFourConnections) {
    write_settings("[network]\nparallel_downloads=2\nconnections_per_file=4\n");
    const auto& listed = site->tracks(1);
    for (const DemoTrack& track : listed) {
        const RowHandle row = tracks().append_row();
        tracks().set_cell(row, kNameColumn, Text(track_name_from_page(track.name)));
        tracks().set_cell(row, kMp3AddressColumn,
                          site->addresses().media_base + track.media_id + ".mp3");
        tracks().set_state(row, TrackReady{});
    }
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), std::chrono::seconds(30)));

    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(status_text(tracks().state(row)), Text(kStatusDone)) << row;
    }
    ASSERT_EQ(track_files().size(), 2u);
    std::size_t matched = 0;
    for (const std::string& file : track_files()) {
        const std::string content = file_content(file);
        for (const DemoTrack& track : listed) {
            matched += content == site->mp3_file(track) ? 1 : 0;
        }
    }
    EXPECT_EQ(matched, 2u);
    EXPECT_EQ(files(), track_files());  // no part file or control file left
    // Each file: one plain GET, then range requests on further connections.
    std::map<std::string, int> ranged;
    for (const RecordedRequest& seen : requests_to("media")) {
        ranged[seen.target] += seen.range.empty() ? 0 : 1;
    }
    ASSERT_EQ(ranged.size(), 2u);
    for (const auto& [target, count] : ranged) {
        EXPECT_GE(count, 3) << target;
    }
    EXPECT_GE(site->media_connections(), 8u);
}

}  // namespace
}  // namespace vx::testing_support
