/*
 * Builds a whole skin from a ThemeSeed. It makes a table of named HSL colours for the light or the
 * dark scheme, moving text and fill colours in lightness until each reaches a contrast minimum
 * against its partner, then turns the table into hex texts. These become the skin's palette
 * entries and are substituted for each @name in one fixed style sheet, under the Fusion style.
 * Within a scheme the assignments run in order, since later colours read earlier ones.
 */
#include "skin_engine/skin_theme.h"

#include <algorithm>
#include <map>

#include "skin_engine/skin_colour.h"

namespace vx::skin {

namespace {

struct Hsl {
    double h = 0;
    double s = 0;
    double l = 0;
};

// Gives the colour after a round trip through its hex text, which is what theme_skin writes, so
// contrast is judged on the colour as it will be written.
Rgb quantised(const Hsl& c) {
    return *from_hex(to_hex(from_hsl(c.h, c.s, c.l)));
}

// Moves `colour`'s lightness away from `other` until the pair reaches
// `minimum`, or black or white is reached. Text is moved off its background;
// an accent fill, whose text colour is fixed, is moved off its text.
Hsl away_from(Hsl colour, const Hsl& other, double minimum) {
    // The other colour is measured as written. A bright one (luminance above 0.18) sends the
    // colour darker by 0.01 a step, and a dark one sends it lighter.
    const Rgb fixed = quantised(other);
    const double step = luminance(fixed) > 0.18 ? -0.01 : 0.01;
    // The loop also ends at lightness 0 or 1, so a pair that cannot reach the minimum comes back
    // at black or white, short of it. A colour that starts at either end is returned unmoved.
    while (contrast(quantised(colour), fixed) < minimum && colour.l > 0 && colour.l < 1) {
        colour.l = std::clamp(colour.l + step, 0.0, 1.0);
    }
    return colour;
}

using Colours = std::map<std::string, Hsl, std::less<>>;

// Lightness carries the scheme: surfaces sit near 1 and ink at 0.16. Surface saturation follows
// the tint and accent saturation the vividness, capped in places by std::min.
Colours light_colours(const ThemeSeed& seed) {
    const double h = seed.surface_hue;
    const double a = seed.accent_hue;
    const double t = seed.tint;
    const double v = seed.vividness;
    Colours c;
    c["window"] = {h, t, 0.955};
    c["base"] = {h, t * 0.6, 0.995};
    c["alternate-base"] = {h, std::min(0.6, t * 1.4), 0.962};
    c["button"] = {h, t * 0.6, 0.99};
    c["header"] = {h, t, 0.92};
    c["border"] = {h, t * 0.8, 0.83};
    c["border-strong"] = {h, t * 0.8, 0.70};
    c["scroll"] = {h, t * 0.8, 0.74};
    c["scroll-hover"] = {h, t * 0.8, 0.60};
    c["accent"] = {a, v, 0.46};
    c["button-hover"] = {a, v * 0.7, 0.93};
    c["row-hover"] = {a, v * 0.6, 0.955};
    c["selection"] = {a, v * 0.8, 0.84};
    c["tooltip-base"] = {h, t * 0.5, 0.22};

    // One ink serves four text roles, each moved off its own background. Text is measured against
    // alternate-base, the darker of the two row colours, so it reads on both.
    const Hsl ink{h, std::min(0.35, t + 0.1), 0.16};
    c["window-text"] = away_from(ink, c["window"], 7.0);
    c["text"] = away_from(ink, c["alternate-base"], 7.5);
    c["button-text"] = away_from(ink, c["button-hover"], 7.0);
    c["header-text"] = away_from(ink, c["header"], 7.5);
    c["muted-text"] = away_from({h, t * 0.6, 0.45}, c["window"], 4.8);
    c["placeholder-text"] = away_from({h, t * 0.5, 0.62}, c["base"], 3.2);
    c["selection-text"] = away_from({a, v * 0.8, 0.18}, c["selection"], 7.5);
    c["pressed-text"] = {0, 0, 1};
    // The accent is darkened under the white pressed text, from 0.46 down by 0.01 a step, until it
    // reaches 4.8; highlight and link then copy the result.
    c["pressed"] = away_from(c["accent"], c["pressed-text"], 4.8);
    // A little darker again for the pressed border; this is set after pressed because it reads
    // pressed's final lightness.
    c["accent-strong"] = {a, v, c["pressed"].l - 0.08};
    c["highlight"] = c["pressed"];
    c["highlighted-text"] = c["pressed-text"];
    c["tooltip-text"] = away_from({h, t * 0.3, 0.96}, c["tooltip-base"], 7.5);
    c["link"] = c["pressed"];
    return c;
}

// Mirrors light_colours with dark surfaces and a light ink at 0.90, so away_from lightens most
// text colours here.
Colours dark_colours(const ThemeSeed& seed) {
    const double h = seed.surface_hue;
    const double a = seed.accent_hue;
    const double t = seed.tint;
    const double v = seed.vividness;
    Colours c;
    c["window"] = {h, t, 0.14};
    c["base"] = {h, t, 0.105};
    c["alternate-base"] = {h, t, 0.13};
    c["button"] = {h, t, 0.20};
    c["header"] = {h, t, 0.18};
    c["border"] = {h, t, 0.27};
    c["border-strong"] = {h, t, 0.38};
    c["scroll"] = {h, t, 0.30};
    c["scroll-hover"] = {h, t, 0.42};
    c["accent"] = {a, v, 0.62};
    c["button-hover"] = {a, v * 0.45, 0.26};
    c["row-hover"] = {a, v * 0.35, 0.19};
    c["selection"] = {a, v * 0.55, 0.33};
    c["tooltip-base"] = {h, t * 0.5, 0.88};

    const Hsl ink{h, std::min(0.2, t), 0.90};
    c["window-text"] = away_from(ink, c["window"], 7.0);
    c["text"] = away_from(ink, c["alternate-base"], 7.5);
    c["button-text"] = away_from(ink, c["button-hover"], 7.0);
    c["header-text"] = away_from(ink, c["header"], 7.5);
    c["muted-text"] = away_from({h, t * 0.6, 0.66}, c["window"], 4.8);
    c["placeholder-text"] = away_from({h, t * 0.5, 0.45}, c["base"], 3.2);
    // Bright accents (greens, cyans) would leave light text too faint: the
    // selection darkens until its text reads.
    c["selection-text"] = {a, v * 0.3, 0.95};
    // Order matters: selection-text must exist before selection is recomputed from it, and the
    // reassignment replaces the value set above.
    c["selection"] = away_from(c["selection"], c["selection-text"], 7.5);
    c["pressed-text"] = {a, v * 0.6, 0.08};
    // Against this dark pressed text the accent, which starts at 0.62, is lightened until 4.8
    // holds.
    c["pressed"] = away_from(c["accent"], c["pressed-text"], 4.8);
    c["accent-strong"] = {a, v, c["pressed"].l - 0.08};
    c["highlight"] = c["pressed"];
    c["highlighted-text"] = c["pressed-text"];
    c["tooltip-text"] = away_from({h, t * 0.5, 0.12}, c["tooltip-base"], 7.5);
    c["link"] = c["accent"];
    return c;
}

// Styled by widget class, so that every control of a kind looks alike.
constexpr std::string_view kSheet = R"(QWidget {
    background-color: @window;
    color: @window-text;
    font-size: 9pt;
}
QLineEdit {
    background-color: @base;
    color: @text;
    border: 1px solid @border;
    border-radius: 3px;
    padding: 0px 6px;
    selection-background-color: @highlight;
    selection-color: @highlighted-text;
}
QLineEdit:hover {
    border-color: @border-strong;
}
QLineEdit:focus {
    border-color: @accent;
}
QPushButton {
    background-color: @button;
    color: @button-text;
    border: 1px solid @border;
    border-radius: 3px;
    padding: 0px 4px;
}
QPushButton:hover {
    background-color: @button-hover;
    border-color: @accent;
}
QPushButton:pressed {
    background-color: @pressed;
    border-color: @accent-strong;
    color: @pressed-text;
}
QPushButton:disabled {
    background-color: @window;
    color: @muted-text;
}
QLabel {
    background-color: transparent;
    color: @muted-text;
}
QTreeView, QListView, QTableView {
    background-color: @base;
    alternate-background-color: @alternate-base;
    color: @text;
    border: 1px solid @border;
    selection-background-color: @selection;
    selection-color: @selection-text;
    outline: 0;
    qproperty-alternatingRowColors: true;
}
QTreeView::item {
    padding: 2px 1px;
}
QTreeView::item:hover {
    background-color: @row-hover;
    color: @text;
}
QTreeView::item:selected {
    background-color: @selection;
    color: @selection-text;
}
QHeaderView {
    background-color: @header;
}
QHeaderView::section {
    background-color: @header;
    color: @header-text;
    border: none;
    border-right: 1px solid @border;
    border-bottom: 1px solid @border;
    padding: 3px 4px;
    font-weight: bold;
}
QScrollBar:vertical {
    background-color: @base;
    width: 11px;
    margin: 0px;
    border: none;
}
QScrollBar:horizontal {
    background-color: @base;
    height: 11px;
    margin: 0px;
    border: none;
}
QScrollBar::handle:vertical {
    background-color: @scroll;
    border-radius: 3px;
    min-height: 24px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background-color: @scroll;
    border-radius: 3px;
    min-width: 24px;
    margin: 2px;
}
QScrollBar::handle:hover {
    background-color: @scroll-hover;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QAbstractScrollArea::corner {
    background-color: @base;
}
QMessageBox QLabel {
    color: @window-text;
}
QMessageBox QPushButton {
    min-width: 64px;
    min-height: 22px;
}
QMenu {
    background-color: @base;
    color: @text;
    border: 1px solid @border-strong;
    padding: 3px 0px;
}
QMenu::item {
    padding: 3px 20px 3px 22px;
}
QMenu::item:selected {
    background-color: @selection;
    color: @selection-text;
}
QMenu::item:disabled {
    color: @muted-text;
}
QMenu::separator {
    height: 1px;
    background-color: @border;
    margin: 3px 6px;
}
QToolTip {
    background-color: @tooltip-base;
    color: @tooltip-text;
    border: 1px solid @border-strong;
    padding: 2px 4px;
}
)";

// Role names in the sheet are made only of lowercase letters and hyphens, so a name ends at the
// first other character, such as ';' or a space.
bool name_char(char ch) {
    return (ch >= 'a' && ch <= 'z') || ch == '-';
}

// Copies kSheet, replacing each @name with the hex text for that role. hex.at throws
// std::out_of_range for a name the table lacks, so every name in the sheet needs an entry in both
// schemes.
std::string fill_sheet(const std::map<std::string, std::string, std::less<>>& hex) {
    std::string out;
    out.reserve(kSheet.size() + kSheet.size() / 4);
    for (std::size_t i = 0; i < kSheet.size(); ++i) {
        if (kSheet[i] != '@') {
            out += kSheet[i];
            continue;
        }
        // For "@window-text;" the scan stops at ';', which gives the name "window-text".
        std::size_t end = i + 1;
        while (end < kSheet.size() && name_char(kSheet[end])) {
            ++end;
        }
        out += hex.at(std::string(kSheet.substr(i + 1, end - i - 1)));
        // Leaves i on the name's last character, so the loop's ++i resumes right after it.
        i = end - 1;
    }
    return out;
}

}  // namespace

SkinFile theme_skin(const ThemeSeed& seed) {
    const Colours colours = seed.dark ? dark_colours(seed) : light_colours(seed);
    std::map<std::string, std::string, std::less<>> hex;
    for (const auto& [role, c] : colours) {
        hex[role] = to_hex(from_hsl(c.h, c.s, c.l));
    }
    SkinFile skin;
    skin.name = seed.name;
    skin.widget_style = "Fusion";
    // The map keeps the roles in name order, so the palette entries come out sorted. They include
    // roles such as border, which have no QPalette role and are used by the sheet.
    for (const auto& [role, value] : hex) {
        skin.palette.emplace_back(role, value);
    }
    skin.style_sheet = fill_sheet(hex);
    return skin;
}

}  // namespace vx::skin
