#pragma once

// SIGINT and SIGTERM as Stop, and SIGWINCH as a new terminal width, for a run
// without a window. The handlers only write a byte to a pipe that the run's
// loop waits on; a second SIGINT while the run stops ends the process at once.

namespace vx {

class StopSignals {
  public:
    // Installs the handlers; the destructor puts the previous ones back.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    struct Arrived {
        int stop_signal = 0;  // SIGINT or SIGTERM, the first that came; 0: none
        bool resized = false;
    };

    // Waits up to `timeout_ms` for a signal and returns what came since the
    // last call.
    Arrived wait(int timeout_ms);

  private:
    int stop_signal_ = 0;
};

}  // namespace vx
