#include "app/window/search_question.h"

#include <QPushButton>
#include <string_view>

#include "app/window/qt_text.h"
#include "app/window/run_title.h"

namespace vx {
namespace {

// 正在下载。重新搜索会停止下载，已收到的部分会保留，下次下载时继续。
constexpr std::string_view kQuestion =
    "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8\xA1\xA3\xD6\xD8\xD0\xC2\xCB\xD1\xCB\xF7\xBB\xE1\xCD\xA3"
    "\xD6\xB9\xCF\xC2\xD4\xD8\xA3\xAC\xD2\xD1\xCA\xD5\xB5\xBD\xB5\xC4\xB2\xBF\xB7\xD6\xBB\xE1"
    "\xB1\xA3\xC1\xF4\xA3\xAC\xCF\xC2\xB4\xCE\xCF\xC2\xD4\xD8\xCA\xB1\xBC\xCC\xD0\xF8\xA1\xA3";
constexpr std::string_view kStopAndSearch =
    "\xCD\xA3\xD6\xB9\xB2\xA2\xCB\xD1\xCB\xF7";           // 停止并搜索
constexpr std::string_view kCancel = "\xC8\xA1\xCF\xFB";  // 取消

}  // namespace

std::unique_ptr<QMessageBox> make_search_question(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(QString::fromLatin1(kSearchQuestionName));
    box->setIcon(QMessageBox::Question);
    // The program's own title: the window's shows the run's progress meanwhile.
    box->setWindowTitle(to_qstring(kWindowTitle));
    box->setTextFormat(Qt::PlainText);
    box->setText(to_qstring(kQuestion));
    box->addButton(to_qstring(kStopAndSearch), QMessageBox::AcceptRole);
    // Ending a run is the one thing here that cannot be taken back: a stray
    // Enter keeps it going.
    QPushButton* cancel = box->addButton(to_qstring(kCancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

}  // namespace vx
