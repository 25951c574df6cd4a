#pragma once

// What a row's status cell says about its download: its progress while the
// body arrives, and why it failed once it has.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/core/list/track_state.h"
#include "app/core/tags/tag_encoding_fix.h"
#include "text/text.h"

namespace vx {

// "下载中 37%" when the size is known, "下载中 1.2 MB" when it is not.
Text download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total);

// Why a download failed, in words a user wants (code page 936). Through a
// proxy, the proxy's own failures are named as such; a failure tried again
// says how often.
Text download_failure_reason(const TrackFailed& failed);
// The tooltip of a row whose file the server said is current: nothing was moved.
Text unchanged_note();
// Said of a track saved as it came, its tags left as they were.
Text tags_left_note(TagsLeft why);

// A row that was never fetched: its name cannot be a file name.
Text unusable_name_reason();
// A row that was never fetched: it has no MP3 address (unresolved, or its
// page named no identifier).
Text no_address_reason();

}  // namespace vx
