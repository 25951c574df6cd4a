// The freedesktop base-folder rule that the settings file, the data folder and
// the skin engine's folder all follow.

#include "app/core/places/xdg_base_folder.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vx
