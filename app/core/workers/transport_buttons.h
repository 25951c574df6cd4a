#pragma once

// What the four buttons do. Each handler runs on the window's thread and
// returns at once; none refuses a second click.

#include "app/core/workers/control_values.h"
#include "app/core/workers/worker_slots.h"

namespace vx {

// A new search thread into search_thread.
void search_clicked(const WorkerEnvironment& env);
// A new download thread into worker_thread.
void download_all_clicked(const WorkerEnvironment& env);
// Stops both slots' workers; the Pause caption stays as it is.
void stop_clicked(WorkerSlots& worker_slots);
// Decided by the toggle alone. Reading "暂停": pause both slots, then it
// reads "继续"; reading "继续": resume both, then it reads "暂停".
void pause_clicked(ControlValues& controls, WorkerSlots& worker_slots);

}  // namespace vx
