#pragma once

// The one crossing between the program's code page 936 texts and Qt's strings.

#include <QString>

#include <string_view>

#include "text/text.h"

namespace vx {

QString to_qstring(std::string_view cp936);
Text from_qstring(const QString& shown);

}  // namespace vx
