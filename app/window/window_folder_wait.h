#pragma once

// A window whose download folder another program (a sync) holds opens all
// the same: its empty list says so and points to "更改下载文件夹…", and Search
// works. Download all waits: it tries the folder's claim again every second
// and starts once the folder is free, or once the window has moved to
// another folder; Stop ends the wait.

#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/places/folder_claim.h"

namespace vx {

class MainWindow;
class WindowFolderClaims;

class WindowFolderWait final : public QObject {
  public:
    // Becomes `window`'s Download all gate; both must outlive this.
    WindowFolderWait(MainWindow& window, WindowFolderClaims& claims);
    ~WindowFolderWait() override;
    WindowFolderWait(const WindowFolderWait&) = delete;
    WindowFolderWait& operator=(const WindowFolderWait&) = delete;

    // The claim on `folder` as the window opens, handed to the window; where
    // another program holds the folder, the empty list says so.
    void start_with(std::shared_ptr<const FolderClaim> claim, const std::filesystem::path& folder);
    // The window has moved to a folder and claimed it: a waiting Download
    // all goes ahead there, once the move is saved.
    void moved(std::shared_ptr<const FolderClaim> claim);

  private:
    bool held() const;
    void hand_to_window(std::shared_ptr<const FolderClaim> claim);
    // The gate: true when the folder is the window's (taken again now if
    // need be); false after setting `start` to wait.
    bool ready(std::function<void()> start);
    bool take_again();
    void go_ahead();
    void end_wait();

    MainWindow& window_;
    WindowFolderClaims& claims_;
    std::shared_ptr<const FolderClaim> claim_;
    std::function<void()> waiting_;
    QTimer retry_timer_;
    std::unique_ptr<QMessageBox> waiting_box_;
};

}  // namespace vx
