#pragma once

// A seam that records what start-up would have shown and opened.

#include <string>
#include <vector>

#include "app/startup/created_event.h"

namespace vx::testing {

// Each event as one line: "message <caption>|<text>" or "open <address>".
struct RecordingSeam {
    std::vector<std::string> events;

    StartupSeam seam() {
        StartupSeam s;
        s.show_message = [this](const Text& message, const Text& caption) {
            events.push_back("message " + caption.str() + "|" + message.str());
        };
        s.open_address = [this](const Text& address) { events.push_back("open " + address.str()); };
        return s;
    }
};

}  // namespace vx::testing
