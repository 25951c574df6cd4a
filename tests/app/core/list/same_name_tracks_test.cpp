// Rows whose names make one file name but whose links differ, downloaded
// through fetch_to_file from the demo site's media server: each keeps a file
// of its own, and a second round of an unchanged list, or of a list with a
// row added above them, moves no body again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/list/unique_track_names.h"
#include "demo/demo_site.h"
#include "download/file_fetch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/user_attributes.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class SameNameTracks : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(site_.serving());
        if (!testing::user_attributes_work(folder_.path())) {
            GTEST_SKIP() << "the temporary folder keeps no user extended attributes";
        }
    }

    // Row `index` of the demo list, shown under `name`.
    ListedTrack row(std::size_t index, const std::string& name) const {
        const DemoTrack& track = site_.tracks(1).at(index);
        return {name, site_.addresses().media_base.str() + track.media_id.str() + ".mp3"};
    }

    std::string bytes_of(std::size_t index) const {
        return site_.mp3_file(site_.tracks(1).at(index));
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Downloads every row to its file, as a Download all round does; the
    // file of each row.
    std::vector<std::string> round(const std::vector<ListedTrack>& rows) {
        const auto files = unique_track_names(rows, folder_.path());
        std::vector<std::string> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(files[i].has_value());
            const FileFetchResult result =
                fetch_to_file(rows[i].mp3_address, folder_.path() / *files[i]);
            EXPECT_TRUE(result.ok());
            out.push_back(*files[i]);
        }
        return out;
    }

    DemoSite site_;
    testing::TempFolder folder_;
};

TEST_F(SameNameTracks, EachKeepsItsFileAndALaterRoundMovesNoBody) {
    const std::string name = "Same";
    const std::vector<ListedTrack> first_list = {row(0, name), row(1, name)};
    const auto first = round(first_list);
    ASSERT_EQ(first, (std::vector<std::string>{"Same.mp3", "Same (2).mp3"}));
    EXPECT_TRUE(read(folder_.path() / first[0]) == bytes_of(0));
    EXPECT_TRUE(read(folder_.path() / first[1]) == bytes_of(1));
    const std::uint64_t first_bytes = site_.media_bytes_sent();

    // The same list again, then with another row of that name above both.
    EXPECT_EQ(round(first_list), first);
    const std::vector<ListedTrack> added_above = {row(2, name), row(0, name), row(1, name)};
    const auto later = round(added_above);
    EXPECT_EQ(later[1], first[0]);
    EXPECT_EQ(later[2], first[1]);
    EXPECT_EQ(later[0], "Same (3).mp3");
    EXPECT_TRUE(read(folder_.path() / later[0]) == bytes_of(2));
    EXPECT_TRUE(read(folder_.path() / later[1]) == bytes_of(0));
    EXPECT_TRUE(read(folder_.path() / later[2]) == bytes_of(1));
    // Only the new row's body moved.
    EXPECT_EQ(site_.media_bytes_sent() - first_bytes, bytes_of(2).size());
}

}  // namespace
}  // namespace vx
