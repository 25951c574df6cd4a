#pragma once

// How soon Stop must end a transfer. Sanitizer builds run several times
// slower; the bound there only guards against a hang.

#include <chrono>

namespace vx::testing {

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr std::chrono::milliseconds kTransferStopBound{600};
#else
inline constexpr std::chrono::milliseconds kTransferStopBound{200};
#endif
#else
inline constexpr std::chrono::milliseconds kTransferStopBound{200};
#endif

}  // namespace vx::testing
