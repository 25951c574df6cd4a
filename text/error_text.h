#pragma once

// What the system says of an errno, in English, for the logs.

#include <cstring>
#include <string>

namespace vx {

inline std::string error_text(int error) {
    return std::strerror(error);
}

}  // namespace vx
