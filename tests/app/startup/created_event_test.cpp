// The whole created event as start-up runs it: the program folder of this
// test, and a data folder and program folder of its own.

#include "app/startup/created_event.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "app/startup/skin_engine_image.h"
#include "skin_engine/skin_format.h"
#include "skin_engine/skin_table.h"
#include "tests/app/startup/process_places.h"
#include "tests/app/startup/startup_fakes.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::silent_sites;

TEST(SkinEngineImage, IsTheBuiltLibrary) {
    const auto image = skin_engine_image();
    const std::string built = read_file(VX_SKIN_ENGINE_LIBRARY);
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), image.size()), built);
}

TEST(CreatedEvent, InstallsTheEngineAndAppliesSkinEight) {
    testing::TempFolder temp;
    const fs::path data = temp.path() / "data";
    const ProgramFolders folders =
        testing::portable_folders(data, temp.path() / "parent" / "program");
    qApp->setStyleSheet({});
    testing::RecordingSeam seam;

    const auto exit_code = run_created_event(folders, silent_sites(), seam.seam(),
                                             [] { QCoreApplication::processEvents(); });

    EXPECT_EQ(exit_code, std::nullopt);
    EXPECT_TRUE(seam.events.empty());
    const auto image = skin_engine_image();
    EXPECT_EQ(read_file(data / "vellumix" / "system" / "libSkinH_EL.so"),
              std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    const std::string skin = read_file(temp.path() / "parent" / "program{df6546sd4fwer}.she");
    EXPECT_EQ(skin, *skin_table_entry(8));
    EXPECT_EQ(qApp->styleSheet().toStdString(), skin::read_skin(skin)->style_sheet);
}

}  // namespace
}  // namespace vx
