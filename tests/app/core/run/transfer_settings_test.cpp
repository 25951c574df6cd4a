/*
 * Checks three readers of settings: the parallel download count, the speed limit and the settings
 * file's location. Each reads a table of inputs and reports the failing input, or "(absent)", when
 * a check fails.
 */
#include "app/core/run/transfer_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/core/places/settings_file_path.h"

namespace vx {
namespace {

// Only trimmed decimal digits from 1 to 8 give a count. A leading zero is accepted ("08" gives 8).
// Anything else falls back to 1, whether absent, signed, fractional, out of range or overflowing.
TEST(ParallelCount, OnlyAWholeNumberFromOneToEightCounts) {
    const struct {
        std::optional<std::string_view> value;
        int count;
    } cases[] = {
        {std::nullopt, 1}, {"1", 1},   {"3", 3},  {"8", 8},  {" 5 ", 5},
        {"0", 1},          {"9", 1},   {"-2", 1}, {"", 1},   {"abc", 1},
        {"3x", 1},         {"2.5", 1}, {"+4", 1}, {"08", 8}, {"99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parallel_count(c.value), c.count) << (c.value ? *c.value : "(absent)");
    }
}

// 0 means no limit. The ceiling 10000000 is still accepted, but 10000001 is refused, not clamped,
// and so gives 0. Signs, units, fractions and overflow also give 0.
TEST(SpeedLimitKbps, OnlyAWholeNumberUpToTheCeilingCountsElseNoLimit) {
    const struct {
        std::optional<std::string_view> value;
        std::uint64_t kbps;
    } cases[] = {
        {std::nullopt, 0},
        {"0", 0},
        {"256", 256},
        {" 1024 ", 1024},
        {"10000000", 10000000},
        {"10000001", 0},
        {"-256", 0},
        {"1.5", 0},
        {"", 0},
        {"fast", 0},
        {"512k", 0},
        {"+512", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speed_limit_kbps(c.value), c.kbps) << (c.value ? *c.value : "(absent)");
    }
}

// An absolute config folder wins. A missing, empty or relative one falls back to .config under an
// absolute home. With neither absolute, the path is empty.
TEST(SettingsFilePath, FollowsTheConfigFolderOrHome) {
    const struct {
        const char* xdg_config_home;
        const char* home;
        const char* path;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/vellumix/vellumix.conf"},
        {nullptr, "/home/u", "/home/u/.config/vellumix/vellumix.conf"},
        {"relative/cfg", "/home/u", "/home/u/.config/vellumix/vellumix.conf"},
        {"", "/home/u", "/home/u/.config/vellumix/vellumix.conf"},
        {nullptr, nullptr, ""},
        {"relative", "also-relative", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings_file_path(c.xdg_config_home, c.home), std::filesystem::path(c.path))
            << (c.xdg_config_home ? c.xdg_config_home : "(unset)");
    }
}

}  // namespace
}  // namespace vx
