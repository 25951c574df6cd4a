#pragma once

// What keeps the collection learns of a session's work. The workers tell it
// on their own threads, so it must not wait on them.

#include <cstdint>

#include "app/core/run/saved_track.h"

namespace vx {

class RunRecorder {
  public:
    virtual ~RunRecorder() = default;

    // A search has read the whole list of `generation`.
    virtual void list_read(std::uint64_t generation) = 0;
    // A Download all has a track in place.
    virtual void track_saved(const SavedTrack& saved) = 0;
};

}  // namespace vx
