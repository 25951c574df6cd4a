#pragma once

// The start-up seam as the program runs it: a QMessageBox and QDesktopServices.

#include "app/startup/startup_seam.h"

namespace vx {

StartupSeam desktop_startup_seam();

}  // namespace vx
