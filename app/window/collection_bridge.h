#pragma once

// The window's side of the collection: it starts the keeper on the track
// list, and carries what the collection's thread learns (how the file
// opened, the last list come back, a search's new tracks) over to the
// window's thread, which looks for news every few tens of milliseconds as it
// does at the list. It never calls SQLite.

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/collection/list_keeper.h"
#include "app/core/list/track_list.h"
#include "app/core/session/session.h"
#include "text/text.h"

namespace vx {

class CollectionBridge final : public QObject {
    Q_OBJECT

  public:
    // What the window does with the news, on its own thread.
    struct Window {
        // The hint to show once, for a file put aside or no collection.
        std::function<void(const Text& note)> note;
        std::function<void(const Text& address)> restored;
        std::function<void(int found, int new_tracks)> found_new;
    };

    // Opens `file` for the session's list on the collection's thread, hands
    // the keeper to the session and brings the last list back.
    // `restore_only_site`: bring back only a last list of that catalogue site.
    // The session, which the keeper tells news through this, goes first.
    CollectionBridge(const std::filesystem::path& file, Session& session, Window window,
                     std::optional<Text> restore_only_site = std::nullopt,
                     QObject* parent = nullptr);
    ~CollectionBridge() override;

    // Imports `folders` into the collection; `done` is told on the window's thread.
    void import_folders(std::vector<std::filesystem::path> folders,
                        std::function<void(const ListKeeper::ImportOutcome&)> done);
    // Runs what is queued and writes the list now.
    void flush();

  private:
    // From the collection's thread: kept until the window's thread looks.
    void post(std::function<void()> news);
    void deliver();

    Window window_;
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    QTimer look_;
    // The session's; its thread posts to what is above.
    ListKeeper* keeper_ = nullptr;
};

}  // namespace vx
