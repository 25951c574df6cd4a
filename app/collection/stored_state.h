#pragma once

// A list row as the collection keeps it, and back. A row that was
// downloading (or paused) when it was kept comes back stopped, due, saying
// how far it got; nothing resumes by itself.

#include "app/collection/collection_records.h"
#include "app/core/list/track_list.h"

namespace vx {

StoredRow stored_row(const TrackRow& row);
TrackRow restored_row(const StoredRow& row);

}  // namespace vx
