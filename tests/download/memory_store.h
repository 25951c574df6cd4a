#pragma once

// A range-map store in memory: what was saved last, and a switch to refuse saving.

#include <optional>
#include <string>
#include <string_view>

#include "download/range_map.h"

namespace vx::testing {

class MemoryStore : public RangeMapStore {
  public:
    std::optional<std::string> load() override { return text; }
    bool save(std::string_view bytes) override {
        if (refuse) {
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
