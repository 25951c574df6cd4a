/*
 * Applies a skin file to the running Qt application through a C entry point. The file is read and
 * parsed, its widget style is set if Qt knows it, its palette entries are laid over that style's
 * standard palette, and its style sheet is installed. Each early refusal gives 0 before anything
 * is changed, and 1 means the skin is on.
 */
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>

#include <string>
#include <string_view>

#include "skin_engine/skin_engine.h"
#include "skin_engine/skin_file_read.h"
#include "skin_engine/skin_format.h"

namespace {

struct RoleName {
    std::string_view name;
    QPalette::ColorRole role;
};

constexpr RoleName kRoles[] = {
    {"window", QPalette::Window},
    {"window-text", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternate-base", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"button-text", QPalette::ButtonText},
    {"highlight", QPalette::Highlight},
    {"highlighted-text", QPalette::HighlightedText},
    {"tooltip-base", QPalette::ToolTipBase},
    {"tooltip-text", QPalette::ToolTipText},
    {"placeholder-text", QPalette::PlaceholderText},
    {"link", QPalette::Link},
};

// Names outside kRoles, other than muted-text, are ignored, as are values QColor cannot parse; a
// name given twice keeps its last valid value.
QPalette skin_palette(const vx::skin::SkinFile& skin, QPalette palette) {
    for (const auto& [name, value] : skin.palette) {
        const QColor colour(QString::fromStdString(value));
        if (!colour.isValid()) {
            continue;
        }
        for (const RoleName& role : kRoles) {
            if (role.name == name) {
                // QPalette::All sets the colour for the active, inactive and disabled states
                // alike.
                palette.setColor(QPalette::All, role.role, colour);
            }
        }
        if (name == "muted-text") {
            // Disabled controls read in the muted text colour.
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                palette.setColor(QPalette::Disabled, role, colour);
            }
        }
    }
    return palette;
}

int attach(const char* skin_path) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets may only be restyled on the thread that runs them.
    if (app == nullptr || QThread::currentThread() != app->thread() || skin_path == nullptr) {
        return 0;
    }
    const auto bytes = vx::skin::read_skin_file(skin_path);
    if (!bytes) {
        return 0;
    }
    const auto skin = vx::skin::read_skin(*bytes);
    if (!skin) {
        return 0;
    }
    // An empty or unknown style name keeps the current style.
    if (!skin->widget_style.empty()) {
        if (QStyle* style = QStyleFactory::create(QString::fromStdString(skin->widget_style))) {
            QApplication::setStyle(style);
        }
    }
    // This runs after setStyle, so the palette starts from the new style's standard palette rather
    // than the old one's.
    QApplication::setPalette(skin_palette(*skin, QApplication::style()->standardPalette()));
    app->setStyleSheet(QString::fromUtf8(skin->style_sheet.data(),
                                         static_cast<qsizetype>(skin->style_sheet.size())));
    return 1;
}

}  // namespace

// The second argument is accepted and ignored.
extern "C" int SkinH_AttachEx(const char* skin_path, const char* /*password*/) {
    try {
        return attach(skin_path);
    } catch (...) {
        // Nothing may cross into a caller that knows only C.
        return 0;
    }
}
