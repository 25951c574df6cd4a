// The whole created event as start-up runs it: the program folder of this
// test, and a data folder and program folder of its own.

#include "app/startup/created_event.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "app/startup/skin_engine_image.h"
#include "app/startup/skin_loader.h"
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

// Holds every write of this process to zero bytes while it lives, so that the
// program's own skin file cannot be placed and whatever stood at its name
// stays: the case of a shared folder where another user made the file first
// and our rename over it fails. Root, whom no folder refuses, is held too.
class WritesFail {
  public:
    WritesFail() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~WritesFail() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    WritesFail(const WritesFail&) = delete;
    WritesFail& operator=(const WritesFail&) = delete;

  private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// Another skin than the program's, so that applying it shows.
std::string planted_skin() {
    return *skin_table_entry(3);
}

void write_private(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CreatedEvent, ASkinFileItCouldNotWriteIsAppliedOnlyWhenNobodyElseCouldHaveWrittenIt) {
    testing::TempFolder temp;
    const ProgramFolders folders =
        testing::portable_folders(temp.path() / "data", temp.path() / "parent" / "program");
    const fs::path skin_file = temp.path() / "parent" / "program{df6546sd4fwer}.she";
    const fs::path elsewhere = temp.path() / "elsewhere.she";
    write_private(elsewhere, planted_skin());
    const std::string planted_sheet = skin::read_skin(planted_skin())->style_sheet;
    ASSERT_NE(planted_sheet, skin::read_skin(*skin_table_entry(8))->style_sheet);

    struct Plant {
        const char* name;
        bool root_only;
        std::function<void(const fs::path&)> plant;
        bool applied;
    };
    const Plant plants[] = {
        {"the user's own file", false,
         [](const fs::path& at) { write_private(at, planted_skin()); }, true},
        {"a file of another user", true,
         [](const fs::path& at) {
             write_private(at, planted_skin());
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         },
         false},
        {"a file others may write", false,
         [](const fs::path& at) {
             write_private(at, planted_skin());
             fs::permissions(at, fs::perms::others_write, fs::perm_options::add);
         },
         false},
        {"a link to a good skin", false,
         [&](const fs::path& at) { fs::create_symlink(elsewhere, at); }, false},
        {"a second name of another file", false,
         [&](const fs::path& at) { fs::create_hard_link(elsewhere, at); }, false},
    };
    // The first start installs the engine, which the starts below then bind.
    testing::RecordingSeam seam;
    ASSERT_EQ(run_created_event(folders, silent_sites(), seam.seam(), [] {}), std::nullopt);
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.name);
        if (p.root_only && ::geteuid() != 0) {
            continue;  // giving a file to another user needs root
        }
        fs::remove(skin_file);
        p.plant(skin_file);
        qApp->setStyleSheet({});
        SkinLoadResult result;
        {
            const WritesFail writes_fail;
            result = load_skin(kProgramSkin, skin_places(folders), skin_engine_image());
        }
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.attach_result != 0, p.applied);
        EXPECT_EQ(qApp->styleSheet().toStdString(), p.applied ? planted_sheet : std::string());
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the file of another user needs root; the other plants passed";
    }
}

}  // namespace
}  // namespace vx
