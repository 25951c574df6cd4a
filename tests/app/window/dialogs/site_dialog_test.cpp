// The site dialog keeps only a media server the program can use, or none,
// and says what form it wants.

#include "app/window/dialogs/site_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

namespace vx {
namespace {

using Made = std::optional<std::optional<std::string>>;

// Each case pairs a field's text with what media_base_from_dialog makes of it. An empty inner
// optional keeps no media server, and an outer nullopt refuses the text. Spaces around the text
// are trimmed before the check. An address needs http or https, a trailing "/" and no user part.
TEST(SiteDialog, TheFieldIsCheckedBeforeItIsKept) {
    // Holds an empty inner optional, so it differs from std::nullopt, which means refused.
    const Made none = std::optional<std::string>();
    const struct {
        const char* field;
        Made made;
    } cases[] = {
        {"", none},
        {"   ", none},
        {"http://media.other.example:8588/",
         std::optional<std::string>("http://media.other.example:8588/")},
        {" https://127.0.0.1/m/ ", std::optional<std::string>("https://127.0.0.1/m/")},
        {"http://media.other.example:8588", std::nullopt},
        {"media.other.example/", std::nullopt},
        {"ftp://media.other.example/", std::nullopt},
        {"http://u:p@media.other.example/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media_base_from_dialog(QString::fromUtf8(c.field)), c.made) << c.field;
    }
}

TEST(SiteDialog, ABadAddressIsRefusedWithWordsAndNothingChanges) {
    const std::optional<std::string> kept = "http://media.old.example/";
    SiteDialog dialog(kept, nullptr);
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("media_base"));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("site_problem"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("http://media.old.example/"));

    // With no scheme and no trailing "/", accept() leaves the dialog Rejected, fills the problem
    // label and keeps the old address.
    field->setText(QStringLiteral("media.new.example"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(problem->text().contains(QString::fromUtf8("以“/”结尾的 http 或 https 地址")));
    EXPECT_EQ(dialog.media_base(), kept);

    // An empty field is accepted and clears the media server to nullopt.
    field->setText(QString());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.media_base(), std::nullopt);
}

}  // namespace
}  // namespace vx
