#include "app/window/qt_text.h"

#include <QTextDocument>

#include "text/codepage.h"

namespace vx {

QString to_qstring(std::string_view cp936) {
    return QString::fromStdString(cp936_to_utf8(cp936));
}

Text from_qstring(const QString& shown) {
    return Text(utf8_to_cp936(shown.toStdString()));
}

QString plain_tooltip(const QString& plain) {
    return plain.isEmpty() ? QString() : Qt::convertFromPlainText(plain);
}

}  // namespace vx
