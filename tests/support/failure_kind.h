#pragma once

// The kind a fetch failed with, or none when the file is in place: what the
// fetch tests compare, with the kind printed when it differs.

#include <optional>

#include "download/fetch_result.h"

namespace vx {

inline std::optional<FailureKind> kind_of(const FileFetchResult& result) {
    return result.failure ? std::optional(result.failure->kind) : std::nullopt;
}

}  // namespace vx
