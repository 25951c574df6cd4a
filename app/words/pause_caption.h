#pragma once

// The Pause button's caption, which says what the next click does.

#include "app/core/run/control_values.h"
#include "text/text.h"

namespace vx {

// Captions of the Pause button.
inline constexpr const char* kCaptionPause = "\xD4\xDD\xCD\xA3";     // 暂停
inline constexpr const char* kCaptionContinue = "\xBC\xCC\xD0\xF8";  // 继续

// "暂停" while a click would pause, "继续" while it would resume.
Text pause_caption(PauseToggle toggle);

}  // namespace vx
