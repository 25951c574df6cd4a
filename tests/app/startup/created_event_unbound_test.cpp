// A created event whose engine cannot be bound. Kept in a process of its own:
// once any libSkinH_EL.so is loaded, the loader would hand it out by name.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/startup/created_event.h"
#include "app/startup/skin_loader.h"
#include "tests/app/startup/process_places.h"
#include "tests/app/startup/startup_fakes.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

TEST(CreatedEvent, AnEngineThatCannotBeBoundEndsTheProgram) {
    testing::TempFolder temp;
    // A file where the data folder should be: the engine cannot be installed,
    // and this test's program folder holds no copy of it.
    std::ofstream(temp.path() / "blocker") << "x";
    const ProgramFolders folders = testing::portable_folders(temp.path() / "blocker" / "data",
                                                             temp.path() / "parent" / "program");
    testing::RecordingSeam seam;

    const auto exit_code = run_created_event(folders, testing::silent_sites(), seam.seam(), {});

    ASSERT_TRUE(exit_code.has_value());
    EXPECT_NE(*exit_code, 0);
    // The message alone, and no version check after it: caption "错误", and
    // "找不到动态链接库 libSkinH_EL.so，无法定位程序输入点 SkinH_AttachEx。", byte
    // for byte in code page 936.
    EXPECT_EQ(seam.events,
              std::vector<std::string>{
                  "message \xB4\xED\xCE\xF3|"
                  "\xD5\xD2\xB2\xBB\xB5\xBD\xB6\xAF\xCC\xAC\xC1\xB4\xBD\xD3\xBF\xE2 "
                  "libSkinH_EL.so\xA3\xAC\xCE\xDE\xB7\xA8\xB6\xA8\xCE\xBB\xB3\xCC\xD0\xF2"
                  "\xCA\xE4\xC8\xEB\xB5\xE3 SkinH_AttachEx\xA1\xA3"});
}

}  // namespace
}  // namespace vx
