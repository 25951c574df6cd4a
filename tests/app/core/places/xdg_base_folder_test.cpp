// The freedesktop base-folder rule that the settings file, the data folder and
// the skin engine's folder all follow.

#include "app/core/places/xdg_base_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace vx {
namespace {

TEST(XdgBaseFolder, TheVariableWhenAbsoluteElseHome) {
    const struct {
        const char* value;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"/x/data", "", "/x/data"},
        {"", "/home/u", "/home/u/.local/share"},
        {"rel/data", "/home/u", "/home/u/.local/share"},  // relative: invalid, ignored
        {"", "", ""},
        {"rel", "relative-home", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xdg_base_folder(c.value, c.home, std::filesystem::path(".local") / "share"),
                  std::filesystem::path(c.expected))
            << "'" << c.value << "' '" << c.home << "'";
    }
    EXPECT_EQ(environment_text(nullptr), "");
}

// A run from `env -i` or a bare cron job has no HOME: the user database's
// home folder stands in, and only an absolute HOME is taken.
TEST(XdgBaseFolder, TheHomeFolderFallsBackToTheUserDatabase) {
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string from_database = user->pw_dir;
    const struct {
        const char* home;
        std::string expected;
    } cases[] = {
        {"/home/someone", "/home/someone"},
        {nullptr, from_database},
        {"", from_database},
        {"relative/home", from_database},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(home_folder(c.home), c.expected) << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace vx
