#pragma once

// The transfer counts as the user chose them last, shared by the window that
// owns them and the workers that run under them: a running worker reads them
// between its rows, so a new choice reaches it without a new start.

#include <mutex>

#include "app/core/run/transfer_settings.h"

namespace vx {

class LiveTransferSettings {
  public:
    LiveTransferSettings() = default;
    explicit LiveTransferSettings(const TransferSettings& initial) : settings_(initial) {}
    LiveTransferSettings(const LiveTransferSettings&) = delete;
    LiveTransferSettings& operator=(const LiveTransferSettings&) = delete;

    // Any thread may use these.
    TransferSettings now() const;
    void set(const TransferSettings& settings);
    // Changes one count, `&TransferSettings::parallel_downloads` say.
    void set_count(int TransferSettings::*count, int value);

  private:
    mutable std::mutex mutex_;
    TransferSettings settings_;
};

}  // namespace vx
