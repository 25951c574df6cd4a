#pragma once

// What a track's MP3 address says of the track.

#include "text/text.h"

namespace vx {

// A row whose track page named no media identifier has the media server's
// base, which ends in "/", followed directly by ".mp3": it names no track,
// so there is nothing to fetch or to copy.
inline bool names_no_track(const Text& mp3_address) {
    return mp3_address.view().ends_with("/.mp3");
}

// A row has a track to fetch: an address that names one.
inline bool names_a_track(const Text& mp3_address) {
    return !mp3_address.empty() && !names_no_track(mp3_address);
}

}  // namespace vx
