// Download all with tags made Unicode, through the window: a file whose
// tags cannot be made so is saved as it came, and its row says why.

#include <gmock/gmock.h>

#include <string>
#include <variant>

#include "tests/support/app_fixture.h"
#include "text/codepage.h"

namespace vx::testing_support {
namespace {

TEST_F(AppTest, ATrackWhoseTagsStayAsTheyCameSucceedsAndSaysWhy) {
    DemoSiteOptions options;
    options.tracks_per_page = 6;
    options.gbk_tags = true;
    start(options);
    write_settings("[tags]\nfix_encoding=true\n");
    search_and_resolve(site->list_page_address(1));
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread(), std::chrono::seconds(30)));

    const std::vector<DemoTrack>& listed = site->tracks(1);
    int left_as_they_came = 0;
    for (int row = 0; row < tracks().row_count(); ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(std::holds_alternative<TrackDone>(tracks().state(row)));
        const std::string tip = cp936_to_utf8(status_tip(row).view());
        const DemoTrack& track = listed[static_cast<std::size_t>(row)];
        if (track.tags == Mp3Tags::not_text) {
            ++left_as_they_came;
            EXPECT_EQ(tip, "标签未修改：标签文字不是 GBK 编码");
        } else {
            EXPECT_THAT(tip, ::testing::Not(::testing::HasSubstr("标签未修改")));
        }
    }
    EXPECT_GT(left_as_they_came, 0);
}

}  // namespace
}  // namespace vx::testing_support
