#include "app/window/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vx {

std::unique_ptr<QTranslator> install_qt_chinese(const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (QCoreApplication::instance() == nullptr ||
        !translator->load(QString::fromLatin1(kQtChineseCatalogue), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator;
}

std::unique_ptr<QTranslator> install_qt_chinese() {
    return install_qt_chinese(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace vx
