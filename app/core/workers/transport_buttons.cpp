/*
 * Turns each transport button click into a call on the worker slots; Pause also flips the button's
 * caption between pausing and resuming.
 */
#include "app/core/workers/transport_buttons.h"

#include "app/core/workers/workers.h"

namespace vx {

void search_clicked(const WorkerEnvironment& env) {
    env.worker_slots.start(Slot::search_thread, env, search_worker);
}

void download_all_clicked(const WorkerEnvironment& env) {
    env.worker_slots.start(Slot::worker_thread, env, download_worker);
}

void stop_clicked(WorkerSlots& worker_slots) {
    worker_slots.stop_slots();
}

void pause_clicked(ControlValues& controls, WorkerSlots& worker_slots) {
    // Only the caption decides; with both slots empty the call does nothing to any worker, yet the
    // caption still flips.
    if (controls.pause_toggle() == PauseToggle::pause) {
        worker_slots.pause_slots();
        controls.set_pause_toggle(PauseToggle::resume);
    } else {
        worker_slots.resume_slots();
        controls.set_pause_toggle(PauseToggle::pause);
    }
}

}  // namespace vx
