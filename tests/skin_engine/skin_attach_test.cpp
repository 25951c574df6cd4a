// The engine library itself, loaded as the program loads it.

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "skin_engine/skin_colour.h"
#include "skin_engine/skin_format.h"
#include "skin_engine/skin_table.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using AttachFn = int (*)(const char*, const char*);

class SkinEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = dlopen(VX_SKIN_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(handle_, nullptr) << dlerror();
        attach_ = reinterpret_cast<AttachFn>(dlsym(handle_, "SkinH_AttachEx"));
        ASSERT_NE(attach_, nullptr);
        qApp->setStyleSheet("QWidget { color: #123456; }");
    }
    void TearDown() override {
        qApp->setStyleSheet({});
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = (folder_.path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path;
    }

    testing::TempFolder folder_;
    void* handle_ = nullptr;
    AttachFn attach_ = nullptr;
};

TEST_F(SkinEngine, AppliesSheetAndPalette) {
    const Bytes entry = *skin_table_entry(8);
    const auto skin = skin::read_skin(entry);
    ASSERT_TRUE(skin.has_value());
    const std::string path = write("{df6546sd4fwer}.she", entry);

    EXPECT_NE(attach_(path.c_str(), ""), 0);
    EXPECT_EQ(qApp->styleSheet().toStdString(), skin->style_sheet);
    for (const auto& [role, value] : skin->palette) {
        if (role == "window") {
            EXPECT_EQ(
                QApplication::palette().color(QPalette::Window).name().toUpper().toStdString(),
                value);
        }
    }
    // No password is needed; a null one is taken like the empty one.
    EXPECT_NE(attach_(path.c_str(), nullptr), 0);
}

TEST_F(SkinEngine, RefusesWhatIsNotASkin) {
    const std::string before = qApp->styleSheet().toStdString();
    const std::string not_skin = write("plain.she", "QWidget { color: red; }\n");
    const std::string cut = write("cut.she", skin_table_entry(3)->substr(0, 40));
    const std::string folder = folder_.path().string();
    const std::string missing = (folder_.path() / "missing.she").string();
    // A link is not followed, even to a good skin: someone else may have put it there.
    const std::string good = write("good.she", *skin_table_entry(8));
    const std::string link = (folder_.path() / "link.she").string();
    std::filesystem::create_symlink(good, link);

    for (const std::string& path : {not_skin, cut, folder, missing, link}) {
        EXPECT_EQ(attach_(path.c_str(), ""), 0) << path;
    }
    // Nor does a pipe hold the attach.
    const std::filesystem::path fifo = folder_.path() / "pipe.she";
    ASSERT_TRUE(testing::make_fifo(fifo));
    testing::FifoWatch watch(fifo, std::chrono::seconds(5));
    EXPECT_EQ(attach_(fifo.c_str(), ""), 0);
    EXPECT_FALSE(watch.step_done()) << "the attach waited on the pipe";
    EXPECT_EQ(attach_(nullptr, ""), 0);
    EXPECT_EQ(qApp->styleSheet().toStdString(), before);
}

// A skin file that another user put where ours goes is not applied, however
// good a skin it is; nor is one that others may write to.
TEST_F(SkinEngine, AppliesNothingFromAFileSomeoneElseCouldHaveWritten) {
    const std::string before = qApp->styleSheet().toStdString();
    const std::string writable = write("writable.she", *skin_table_entry(8));
    std::filesystem::permissions(writable, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(attach_(writable.c_str(), ""), 0);
    if (::geteuid() == 0) {
        const std::string foreign = write("foreign.she", *skin_table_entry(8));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(attach_(foreign.c_str(), ""), 0);
    }
    EXPECT_EQ(qApp->styleSheet().toStdString(), before);
}

}  // namespace
}  // namespace vx
