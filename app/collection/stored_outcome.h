#pragma once

// How a done or failed row's values are kept in the list row's note: as
// "key=value" pairs joined by "&", each value %-escaped, so the text is plain
// ASCII whatever the server sent. A note of no such form (the words an
// earlier version kept there) reads back as no detail, keys it does not know
// are passed over, and a number that does not read is taken as none.

#include <string>
#include <string_view>

#include "app/core/list/track_state.h"

namespace vx {

std::string stored_note(const TrackDone& done);
std::string stored_note(const TrackFailed& failed);
TrackDone restored_done(std::string_view note);
// `kind` is the failure the row kept beside the note.
TrackFailed restored_failure(FailureKind kind, std::string_view note);

}  // namespace vx
