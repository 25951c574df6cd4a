// The proxy dialog keeps only an address the program can use, never shows
// the password it keeps, masks the one typed, and gives a kept password only
// to the proxy it was given for.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/window/dialogs/proxy_dialog.h"

namespace vx {
namespace {

using Mode = ProxyChoice::Mode;
using Made = std::variant<ProxyChoice, ProxyFieldProblem>;

TEST(ProxyDialog, TheFieldsAreCheckedBeforeTheyAreKept) {
    const ProxyChoice kept = *parse_proxy_choice("http://bob:s3cret@10.0.0.1:3128");
    const QString shown = QString::fromStdString(proxy_choice_shown(kept));
    ASSERT_FALSE(shown.contains("s3cret"));
    const auto choice = [](const char* text) { return Made(*parse_proxy_choice(text)); };
    struct Case {
        Mode mode;
        const char* address;
        const char* password;
        Made expected;
    };
    const Case cases[] = {
        {Mode::none, "junk", "", ProxyChoice{}},
        {Mode::system, "", "pw", ProxyChoice{.mode = Mode::system}},
        {Mode::address, "socks5://h:1080", "", choice("socks5://h:1080")},
        {Mode::address, "", "", ProxyFieldProblem::not_an_address},
        {Mode::address, "system", "", ProxyFieldProblem::not_an_address},
        {Mode::address, "h:3128", "", ProxyFieldProblem::not_an_address},
        {Mode::address, "https://h:443", "", ProxyFieldProblem::not_an_address},
        {Mode::address, "http://h:3128", "pw", ProxyFieldProblem::password_without_user},
        // Left as shown, password blank: the kept one stays with its proxy.
        {Mode::address, "http://bob@10.0.0.1:3128", "", Made(kept)},
        {Mode::address, "http://bob:***@10.0.0.1:3128", "", Made(kept)},
        // Another host or port: the kept password does not follow.
        {Mode::address, "http://bob@10.0.0.2:3128", "", ProxyFieldProblem::password_again},
        {Mode::address, "http://bob:***@10.0.0.2:3128", "", ProxyFieldProblem::password_again},
        {Mode::address, "http://bob@10.0.0.1:8080", "", ProxyFieldProblem::password_again},
        {Mode::address, "socks5h://bob@10.0.0.1:3128", "", ProxyFieldProblem::password_again},
        // Typed again, in the masked field or the address: it is the new one.
        {Mode::address, "http://bob@10.0.0.2:3128", "s3cret",
         choice("http://bob:s3cret@10.0.0.2:3128")},
        {Mode::address, "http://bob@10.0.0.1:3128", "new", choice("http://bob:new@10.0.0.1:3128")},
        {Mode::address, "http://bob:new@10.0.0.1:3128", "", choice("http://bob:new@10.0.0.1:3128")},
        // Another user, or none: no password of bob's.
        {Mode::address, "http://eve@10.0.0.1:3128", "", choice("http://eve@10.0.0.1:3128")},
        {Mode::address, "http://10.0.0.1:3128", "", choice("http://10.0.0.1:3128")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxy_from_dialog(c.mode, QString::fromUtf8(c.address),
                                    QString::fromUtf8(c.password), kept),
                  c.expected)
            << c.address << " / " << c.password;
    }
    EXPECT_EQ(proxy_from_dialog(Mode::address, shown, {}, kept), Made(kept));
}

TEST(ProxyDialog, APasswordIsMaskedAndAKeptOneNeverShown) {
    const ProxyChoice kept = *parse_proxy_choice("http://bob:s3cret@10.0.0.1:3128");
    ProxyDialog dialog(kept, nullptr);
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("proxy_address"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("proxy_password"));
    ASSERT_NE(address, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QString());
    EXPECT_FALSE(address->text().contains("s3cret"));

    address->setText(QStringLiteral("http://bob@10.0.0.2:3128"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);  // not accepted: the password is asked for
    EXPECT_EQ(dialog.choice(), kept);
    password->setText(QStringLiteral("other"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice(), *parse_proxy_choice("http://bob:other@10.0.0.2:3128"));
}

}  // namespace
}  // namespace vx
