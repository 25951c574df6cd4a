#pragma once

// A control-file store in memory: what was saved last, and a switch to refuse saving.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "download/control_file.h"

namespace vx::testing {

class MemoryStore : public ControlStore {
  public:
    std::optional<std::string> load() override { return text; }
    bool save(std::string_view bytes) override {
        if (refuse) {
            errno = ENOSPC;
            return false;
        }
        text = std::string(bytes);
        ++saves;
        return true;
    }
    void remove() override { text.reset(); }

    std::optional<std::string> text;
    bool refuse = false;
    int saves = 0;
};

}  // namespace vx::testing
