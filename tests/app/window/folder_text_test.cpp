// How the window names the download folder.

#include "app/window/folder_text.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(FolderForDisplay, TheHomeFolderReadsAsATilde) {
    struct Case {
        const char* folder;
        const char* home;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/ann/Music/Vellumix", "/home/ann", "~/Music/Vellumix"},
        {"/home/ann/Music/Vellumix", "/home/ann/", "~/Music/Vellumix"},
        {"/home/ann", "/home/ann", "~"},
        // Only whole folder names count.
        {"/home/anne/Music", "/home/ann", "/home/anne/Music"},
        {"/srv/music", "/home/ann", "/srv/music"},
        // A home of "/", or none, names nothing.
        {"/srv/music", "/", "/srv/music"},
        {"/srv/music", "", "/srv/music"},
        {"/home/ann/x", "relative", "/home/ann/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder_for_display(c.folder, c.home).toStdString(), c.shown)
            << c.folder << " in " << c.home;
    }
}

TEST(ChooseFolderItemText, AnAmpersandInTheFolderIsShownNotAShortcut) {
    EXPECT_EQ(choose_folder_item_text("/srv/R&B").toStdString(),
              "更改下载文件夹…（当前：/srv/R&&B）");
}

}  // namespace
}  // namespace vx
