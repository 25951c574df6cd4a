#pragma once

// Qt's own texts (the buttons of a message box, the folder chooser) in
// Chinese, to match the window, whatever the desktop's language.

#include <QString>
#include <QTranslator>
#include <memory>

namespace vx {

inline constexpr const char* kQtChineseCatalogue = "qtbase_zh_CN";

// Loads Qt's Chinese catalogue from `folder` and installs it in the running
// application. Null, and Qt's English kept, where the file is missing or
// unreadable.
std::unique_ptr<QTranslator> install_qt_chinese(const QString& folder);

// The same from Qt's own translations folder.
std::unique_ptr<QTranslator> install_qt_chinese();

}  // namespace vx
