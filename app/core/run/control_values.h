#pragma once

// What the window's controls hold that the workers and the buttons decide
// on: the address box's text and the Pause toggle. The window writes them as
// the user acts and draws its controls from them; a worker reads them here
// without waiting for the window.

#include <mutex>

#include "text/text.h"

namespace vx {

// Captions of the Pause button.
inline constexpr const char* kCaptionPause = "\xD4\xDD\xCD\xA3";     // 暂停
inline constexpr const char* kCaptionContinue = "\xBC\xCC\xD0\xF8";  // 继续

// What the next click on Pause does.
enum class PauseToggle { pause, resume };

// "暂停" while a click would pause, "继续" while it would resume.
Text pause_caption(PauseToggle toggle);

class ControlValues {
  public:
    Text address() const;
    void set_address(const Text& address);

    PauseToggle pause_toggle() const;
    void set_pause_toggle(PauseToggle toggle);

  private:
    mutable std::mutex mutex_;
    Text address_;
    PauseToggle pause_toggle_ = PauseToggle::pause;
};

}  // namespace vx
