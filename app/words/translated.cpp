/*
 * Wraps QCoreApplication::translate in three layers: the QString, its UTF-8 bytes, and those bytes
 * in code page 936 as Text. Each layer builds on the one before, so all three give the same word.
 */
#include "app/words/translated.h"

#include <QCoreApplication>

#include "text/codepage.h"

namespace vx {

QString translated(const char* context, const char* source) {
    // With no translator installed, translate returns the source text itself, which is the
    // Chinese.
    return QCoreApplication::translate(context, source);
}

std::string translated_utf8(const char* context, const char* source) {
    return translated(context, source).toStdString();
}

Text translated_text(const char* context, const char* source) {
    return Text(utf8_to_cp936(translated_utf8(context, source)));
}

}  // namespace vx
