#pragma once

// The one crossing between the program's code page 936 texts and Qt's strings.

#include <QString>

#include <string_view>

#include "text/text.h"

namespace vx {

QString to_qstring(std::string_view cp936);
Text from_qstring(const QString& shown);

// A tooltip that shows `plain` as it is. Qt guesses whether a tooltip is rich
// text, so a name from the site such as "<img width=20000 ...>" would be
// laid out as markup; escaping alone is not enough either, as an escaped
// "R&amp;B" that Qt then guesses to be plain would show its entity. Empty
// stays empty: no tooltip.
QString plain_tooltip(const QString& plain);

}  // namespace vx
