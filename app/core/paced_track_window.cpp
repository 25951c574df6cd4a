/*
 * Wraps a TrackWindow so that each call first passes through pace on the worker's TransferControl
 * and only then reaches the wrapped window unchanged.
 */
#include "app/core/paced_track_window.h"

namespace vx {

void pace(const TransferControl& control) {
    // False from wait_while_paused means the worker was stopped; the throw unwinds the worker's
    // routine from whatever step it was on.
    if (!control.wait_while_paused()) {
        throw WorkerStopped{};
    }
}

void PacedTrackWindow::clear_rows() {
    // Pacing comes before forwarding so that a stopped worker never reaches the window again.
    pace(control_);
    window_.clear_rows();
}

int PacedTrackWindow::append_row() {
    pace(control_);
    return window_.append_row();
}

void PacedTrackWindow::set_cell(int row, int column, const Text& text) {
    pace(control_);
    window_.set_cell(row, column, text);
}

void PacedTrackWindow::set_cell_tip(int row, int column, const Text& tip) {
    pace(control_);
    window_.set_cell_tip(row, column, tip);
}

Text PacedTrackWindow::cell(int row, int column) {
    pace(control_);
    return window_.cell(row, column);
}

int PacedTrackWindow::row_count() {
    pace(control_);
    return window_.row_count();
}

Text PacedTrackWindow::address_text() {
    pace(control_);
    return window_.address_text();
}

Text PacedTrackWindow::version_text() {
    pace(control_);
    return window_.version_text();
}

Text PacedTrackWindow::pause_caption() {
    pace(control_);
    return window_.pause_caption();
}

void PacedTrackWindow::set_pause_caption(const Text& caption) {
    pace(control_);
    window_.set_pause_caption(caption);
}

}  // namespace vx
