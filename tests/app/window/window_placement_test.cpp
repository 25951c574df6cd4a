// The window's size and maximised state, kept once the user changed them and
// given back at the next start; the first start, and a window manager's own
// sizing, keep the start geometry.

#include "app/settings/settings_file.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

using namespace std::chrono_literals;

// Past the window's first second and the save's delay.
constexpr auto kSettled = WindowPlacementKeeper::kSettleTime + 100ms;
constexpr auto kSaved = WindowPlacementKeeper::kSaveDelay + 200ms;

class WindowPlacementTest : public WindowTest {
  protected:
    void open_window() {
        window->show();
        window->fit_outer_size();
        keep_running(100ms);
    }
    // Starts another window, as a second run would.
    void reopen() {
        window.reset();
        window = std::make_unique<MainWindow>(site->addresses(), program_dir, read_settings());
        open_window();
    }
};

TEST_F(WindowPlacementTest, OnlyTheUsersChangesAfterTheFirstSecondAreKept) {
    start();
    open_window();
    const QSize start_size = window->size();
    // A window manager's sizing in the first second is not the user's.
    window->resize(start_size + QSize(40, 40));
    keep_running(kSettled);
    EXPECT_EQ(read_settings().window_placement, WindowPlacement{});

    window->resize(start_size + QSize(200, 100));
    keep_running(kSaved);
    const WindowPlacement::Size grown{start_size.width() + 200, start_size.height() + 100};
    EXPECT_EQ(read_settings().window_placement,
              (WindowPlacement{.size = grown, .maximized = false}));

    // Maximised, the normal size is the one kept.
    window->showMaximized();
    keep_running(kSaved);
    ASSERT_TRUE(window->isMaximized());
    EXPECT_EQ(read_settings().window_placement,
              (WindowPlacement{.size = grown, .maximized = true}));

    // The next start has the size and the state, not the place.
    reopen();
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    keep_running(100ms);
    EXPECT_EQ(window->size(), QSize(grown.width, grown.height));
}

TEST_F(WindowPlacementTest, ASavedSizeSmallerThanTheStartIsTheStartSize) {
    write_settings("[window]\nwidth=100\nheight=80\nmaximized=false\n");
    start();
    open_window();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(WindowTest, BadWindowSettingsMeanNone) {
    const auto settings_with = [&](const char* lines) {
        write_settings(lines);
        return read_settings().window_placement;
    };
    using Size = WindowPlacement::Size;
    EXPECT_EQ(settings_with(""), WindowPlacement{});
    EXPECT_EQ(settings_with("[window]\nwidth=800\n"), WindowPlacement{});
    EXPECT_EQ(settings_with("[window]\nwidth=800\nheight=-5\n"), WindowPlacement{});
    EXPECT_EQ(settings_with("[window]\nwidth=800\nheight=99999\n"), WindowPlacement{});
    EXPECT_EQ(settings_with("[window]\nwidth=800\nheight=tall\nmaximized=1\n"),
              (WindowPlacement{.size = std::nullopt, .maximized = true}));
    EXPECT_EQ(settings_with("[window]\nwidth=800\nheight=600\nmaximized=yes\n"),
              (WindowPlacement{.size = Size{800, 600}, .maximized = false}));
}

}  // namespace
}  // namespace vx::testing_support
