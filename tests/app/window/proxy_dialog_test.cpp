// The proxy dialog keeps only an address the program can use, and never
// loses or shows the password it already keeps.

#include <gtest/gtest.h>

#include "app/window/proxy_dialog.h"

namespace vx {
namespace {

using Mode = ProxyChoice::Mode;

TEST(ProxyDialog, TheFieldIsCheckedBeforeItIsKept) {
    const ProxyChoice kept = *parse_proxy_choice("http://bob:s3cret@10.0.0.1:3128");
    const QString shown = QString::fromStdString(proxy_choice_shown(kept));
    ASSERT_FALSE(shown.contains("s3cret"));
    struct Case {
        Mode mode;
        const char* field;
        std::optional<ProxyChoice> expected;
    };
    const Case cases[] = {
        {Mode::none, "junk", ProxyChoice{}},
        {Mode::system, "", ProxyChoice{.mode = Mode::system}},
        {Mode::address, "socks5://h:1080", parse_proxy_choice("socks5://h:1080")},
        {Mode::address, "", std::nullopt},
        {Mode::address, "system", std::nullopt},
        {Mode::address, "h:3128", std::nullopt},
        {Mode::address, "https://h:443", std::nullopt},
        // Left as shown, or only the host changed: the password stays.
        {Mode::address, "http://bob:***@10.0.0.1:3128", kept},
        {Mode::address, "http://bob:***@10.0.0.2:3128",
         parse_proxy_choice("http://bob:s3cret@10.0.0.2:3128")},
        {Mode::address, "http://bob:new@10.0.0.1:3128",
         parse_proxy_choice("http://bob:new@10.0.0.1:3128")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxy_from_dialog(c.mode, QString::fromUtf8(c.field), kept), c.expected)
            << c.field;
    }
    EXPECT_EQ(proxy_from_dialog(Mode::address, shown, kept), kept);
}

}  // namespace
}  // namespace vx
