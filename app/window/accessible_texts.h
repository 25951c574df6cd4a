#pragma once

// What a screen reader (Orca, through AT-SPI) says of each of the window's
// controls: a name and a description in Chinese. The Pause button's name is
// its caption, which says what a click does now.

#include <QWidget>

namespace vx {

// Gives the controls among `window`'s children, found by their names, their
// accessible names and descriptions.
void give_accessible_texts(QWidget& window);

}  // namespace vx
