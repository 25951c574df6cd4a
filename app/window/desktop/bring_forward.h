#pragma once

#include <QWidget>

namespace vx {

// Shows the window restored, raises and activates it. Where the window
// manager keeps the focus elsewhere (focus-stealing prevention), the task bar
// entry asks for attention instead.
void bring_forward(QWidget& window);

}  // namespace vx
