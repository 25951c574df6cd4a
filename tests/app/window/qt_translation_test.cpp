// Qt's own texts in Chinese, whatever the locale; English where the catalogue
// is missing.

#include "app/window/qt_translation.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "tests/support/temp_folder.h"

namespace vx {
namespace {

QString ok_button_text() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("m"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Ok)->text() + QLatin1Char('|') +
           box.button(QMessageBox::Cancel)->text();
}

TEST(QtChinese, AMessageBoxSpeaksChineseWhateverTheLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const testing::TempFolder empty;
    // A missing catalogue: English stays, and nothing fails.
    EXPECT_EQ(install_qt_chinese(QString::fromStdString(empty.path().string())), nullptr);
    EXPECT_EQ(ok_button_text().remove(QLatin1Char('&')), "OK|Cancel");

    const std::unique_ptr<QTranslator> chinese = install_qt_chinese();
    ASSERT_NE(chinese, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(ok_button_text().remove(QLatin1Char('&')), "确定|取消");
}

}  // namespace
}  // namespace vx
