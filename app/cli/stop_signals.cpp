/*
 * Turns SIGINT, SIGTERM and SIGWINCH into bytes on a non-blocking pipe. The constructor installs
 * the handlers and the destructor restores the earlier ones. wait polls the pipe's read end with a
 * timeout, drains it, reports SIGWINCH as a resize and keeps the first stop signal for later
 * calls. A second SIGINT during a stop exits with status 130 inside the handler.
 */
#include "app/cli/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace vx {
namespace {

// A signal handler reaches nothing but globals: the pipe and whether a stop
// is under way. Set up before the handlers are installed, and only by them.
int g_wake_pipe[2] = {-1, -1};
// Set by the handler for SIGINT and SIGTERM only.
volatile std::sig_atomic_t g_stopping = 0;

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGWINCH};
// Indexed like kSignals so that the destructor can restore each handler.
struct sigaction g_previous[kSignals.size()];

void on_signal(int signal) {
    if (signal == SIGINT && g_stopping != 0) {
        ::_exit(130);  // the second Ctrl+C: at once, as the user asks
    }
    if (signal != SIGWINCH) {
        g_stopping = 1;
    }
    // The signal number is sent as one byte. On a full pipe the non-blocking write fails instead
    // of blocking in the handler.
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_wake_pipe[1], &byte, 1);
}

}  // namespace

StopSignals::StopSignals() {
    // When the pipe cannot be made, no handler is installed and wait only sleeps, never reporting
    // a signal.
    if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake_pipe[0] = g_wake_pipe[1] = -1;
        return;
    }
    g_stopping = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

StopSignals::~StopSignals() {
    if (g_wake_pipe[0] < 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    ::close(g_wake_pipe[0]);
    ::close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

StopSignals::Arrived StopSignals::wait(int timeout_ms) {
    Arrived arrived;
    if (g_wake_pipe[0] < 0) {
        ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return arrived;
    }
    pollfd wake{g_wake_pipe[0], POLLIN, 0};
    ::poll(&wake, 1, timeout_ms);
    char bytes[64];
    ssize_t count = 0;
    // Reads until the non-blocking pipe is empty, so one call takes every byte that has arrived.
    while ((count = ::read(g_wake_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = bytes[i];
            if (signal == SIGWINCH) {
                arrived.resized = true;
            } else if (stop_signal_ == 0) {
                // The first stop signal is kept in stop_signal_, so every later call reports it
                // too.
                stop_signal_ = signal;
            }
        }
    }
    arrived.stop_signal = stop_signal_;
    return arrived;
}

}  // namespace vx
