#pragma once

// The three worker routines. They reach the track list through
// context.tracks, whose every call waits while the worker is paused and does
// nothing once it is stopped; a routine that sees the stop returns. Their
// requests run under the worker's control.

#include "app/core/workers/paced_track_list.h"
#include "app/core/workers/worker_slots.h"

namespace vx {

// Reads the address box once, fetches that list page and fills the track list with
// one row per track; then starts resolve_worker into the worker slot.
void search_worker(const WorkerContext& context);

// Writes each row's MP3 address on the media server into its column 1.
void resolve_worker(const WorkerContext& context);

// Saves every row marked ready (or failed before) into the program's
// directory, then marks it done or failed.
void download_worker(const WorkerContext& context);

}  // namespace vx
