#pragma once

// What the window's controls hold that the workers and the buttons decide
// on: the address box's text and the Pause toggle. The window writes them as
// the user acts and draws its controls from them; a worker reads them here
// without waiting for the window.

#include <mutex>

#include "text/text.h"

namespace vx {

// What the next click on Pause does.
enum class PauseToggle { pause, resume };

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
