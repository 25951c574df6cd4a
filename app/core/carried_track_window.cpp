/*
 * Presents the TrackWindow interface to worker threads by running each operation on the
 * CallQueue's owner thread against the real window. Each method wraps its work in a lambda passed
 * to queue_.call, which blocks until the work is done. That is why reads can capture a local by
 * reference and return it afterwards. When call returns false, the local keeps the value it
 * started with.
 */
#include "app/core/carried_track_window.h"

namespace vx {

void CarriedTrackWindow::clear_rows() {
    queue_.call([this] { target_.clear_rows(); });
}

int CarriedTrackWindow::append_row() {
    // -1 is what the caller gets when the queue is closed and the lambda never runs.
    int row = -1;
    queue_.call([&] { row = target_.append_row(); });
    return row;
}

void CarriedTrackWindow::set_cell(int row, int column, const Text& text) {
    queue_.call([&] { target_.set_cell(row, column, text); });
}

void CarriedTrackWindow::set_cell_tip(int row, int column, const Text& tip) {
    queue_.call([&] { target_.set_cell_tip(row, column, tip); });
}

Text CarriedTrackWindow::cell(int row, int column) {
    Text text;
    queue_.call([&] { text = target_.cell(row, column); });
    return text;
}

int CarriedTrackWindow::row_count() {
    int rows = 0;
    queue_.call([&] { rows = target_.row_count(); });
    return rows;
}

Text CarriedTrackWindow::address_text() {
    Text text;
    queue_.call([&] { text = target_.address_text(); });
    return text;
}

Text CarriedTrackWindow::version_text() {
    Text text;
    queue_.call([&] { text = target_.version_text(); });
    return text;
}

Text CarriedTrackWindow::pause_caption() {
    Text text;
    queue_.call([&] { text = target_.pause_caption(); });
    return text;
}

void CarriedTrackWindow::set_pause_caption(const Text& caption) {
    queue_.call([&] { target_.set_pause_caption(caption); });
}

}  // namespace vx
