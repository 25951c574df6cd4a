#pragma once

// The Pause button's caption, which says what the next click does.

#include <QString>

#include "app/core/run/control_values.h"

namespace vx {

// Captions of the Pause button, before translation.
inline constexpr const char* kCaptionPause = "暂停";
inline constexpr const char* kCaptionContinue = "继续";

// "暂停" while a click would pause, "继续" while it would resume.
QString pause_caption(PauseToggle toggle);

}  // namespace vx
