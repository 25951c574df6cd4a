#pragma once

// The two things start-up does to the outside world, kept apart so that tests
// can watch them instead of showing a dialog or starting a browser.

#include <functional>

#include "text/text.h"

namespace vx {

struct StartupSeam {
    // A modal message box with one OK button and no icon; returns when closed.
    std::function<void(const Text& message, const Text& caption)> show_message;
    // Opens an address with the system's default handler.
    std::function<void(const Text& address)> open_address;
};

}  // namespace vx
