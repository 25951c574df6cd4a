/*
 * Builds the StartupSeam the program runs with: show_message opens a modal plain-text QMessageBox
 * with one OK button and returns once it closes, and open_address hands the address to
 * QDesktopServices.
 */
#include "app/window/desktop/desktop_seam.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/window/qt_text.h"

namespace vx {

StartupSeam desktop_startup_seam() {
    StartupSeam seam;
    seam.show_message = [](const Text& message, const Text& caption) {
        QMessageBox box(QMessageBox::NoIcon, to_qstring(caption), to_qstring(message),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    seam.open_address = [](const Text& address) {
        QDesktopServices::openUrl(QUrl(to_qstring(address)));
    };
    return seam;
}

}  // namespace vx
