#pragma once

// Keeps the window's normal size and whether it is maximised in the settings
// file, once the user changes them. A window manager that sizes or places a
// new window is not the user: changes in the window's first second, and those
// the program makes itself, are not kept. The position is never kept: the
// window manager chooses it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

#include "app/settings/settings_file.h"

namespace vx {

class WindowPlacementKeeper final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kSettleTime{1000};
    // A drag resizes many times; the file is written once it rests this long.
    static constexpr std::chrono::milliseconds kSaveDelay{300};

    explicit WindowPlacementKeeper(QWidget& window);
    // What is still waiting is written.
    ~WindowPlacementKeeper() override;
    WindowPlacementKeeper(const WindowPlacementKeeper&) = delete;
    WindowPlacementKeeper& operator=(const WindowPlacementKeeper&) = delete;

    // While the returned holder lives, the window's changes are the program's own.
    class OwnChange {
      public:
        explicit OwnChange(WindowPlacementKeeper& keeper) : keeper_(keeper) { ++keeper_.own_; }
        ~OwnChange() { --keeper_.own_; }
        OwnChange(const OwnChange&) = delete;
        OwnChange& operator=(const OwnChange&) = delete;

      private:
        WindowPlacementKeeper& keeper_;
    };
    OwnChange own_change() { return OwnChange(*this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void note_change();
    void save();

    QWidget& window_;
    QElapsedTimer since_shown_;
    QTimer save_timer_;
    int own_ = 0;
    std::optional<WindowPlacement> pending_;
};

}  // namespace vx
