#include "app/window/dialogs/search_question.h"

#include <QPushButton>
#include <string_view>

#include "app/window/qt_text.h"
#include "app/window/run_title.h"
#include "app/words/translated.h"

namespace vx {
std::unique_ptr<QMessageBox> make_search_question(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(QString::fromLatin1(kSearchQuestionName));
    box->setIcon(QMessageBox::Question);
    // The program's own title: the window's shows the run's progress meanwhile.
    box->setWindowTitle(to_qstring(program_title()));
    box->setTextFormat(Qt::PlainText);
    box->setText(translated("SearchQuestion",
                            "正在下载。重新搜索会停止下载，已收到的部分会保留，下次下载时继续。"));
    box->addButton(translated("SearchQuestion", "停止并搜索"), QMessageBox::AcceptRole);
    // Ending a run is the one thing here that cannot be taken back: a stray
    // Enter keeps it going.
    QPushButton* cancel =
        box->addButton(translated("SearchQuestion", "取消"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

}  // namespace vx
