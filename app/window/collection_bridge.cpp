/*
 * Starts a ListKeeper on the session's track list and carries the keeper's callbacks over to the
 * thread that built the bridge. Each callback posts a closure into pending_ under mutex_, and a 30
 * ms QTimer calls deliver, which runs the closures in the order they were posted.
 */
#include "app/window/collection_bridge.h"

#include <chrono>
#include <utility>

#include "app/collection/opening_note.h"

namespace vx {

CollectionBridge::CollectionBridge(const std::filesystem::path& file, Session& session,
                                   Window window, std::optional<Text> restore_only_site,
                                   QObject* parent)
    : QObject(parent), window_(std::move(window)) {
    // The window's thread takes the news as it looks at the list.
    look_.setInterval(std::chrono::milliseconds(30));
    // The timer belongs to the thread that builds the bridge, so deliver and every Window callback
    // run there.
    QObject::connect(&look_, &QTimer::timeout, this, [this] { deliver(); });
    look_.start();
    // Each runs on the collection's thread and leaves its news here.
    ListKeeper::Events events;
    events.opened = [this](CollectionStatus status, const std::filesystem::path& put_aside) {
        const Text note = collection_opening_note(status, put_aside);
        if (!note.empty()) {
            // An empty note posts nothing, so the window hears only of something to show.
            post([this, note] { window_.note ? window_.note(note) : void(); });
        }
    };
    events.restored = [this](const Text& address) {
        post([this, address] { window_.restored ? window_.restored(address) : void(); });
    };
    events.visited = [this](int found, int new_tracks) {
        // A search that found no new tracks is not reported.
        if (new_tracks > 0) {
            post([this, found, new_tracks] {
                window_.found_new ? window_.found_new(found, new_tracks) : void();
            });
        }
    };
    auto keeper = std::make_unique<ListKeeper>(file, session.tracks(), std::move(events));
    keeper_ = keeper.get();
    // The session owns the keeper from here on; keeper_ only borrows it.
    session.keep_with(std::move(keeper));
    keeper_->restore(std::move(restore_only_site));
}

CollectionBridge::~CollectionBridge() = default;

void CollectionBridge::post(std::function<void()> news) {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(news));
}

void CollectionBridge::deliver() {
    std::vector<std::function<void()>> news;
    {
        const std::lock_guard lock(mutex_);
        // Swapping under the lock and running outside it lets the collection's thread keep posting
        // while callbacks run; those wait for the next look.
        news.swap(pending_);
    }
    for (const auto& one : news) {
        one();
    }
}

void CollectionBridge::import_folders(std::vector<std::filesystem::path> folders,
                                      std::function<void(const ListKeeper::ImportOutcome&)> done) {
    keeper_->import_folders(std::move(folders), [this, done = std::move(done)](
                                                    const ListKeeper::ImportOutcome& outcome) {
        post([done, outcome] { done ? done(outcome) : void(); });
    });
}

void CollectionBridge::flush() {
    keeper_->flush();
    // Runs what the flush left at once, without waiting for the timer's next tick.
    deliver();
}

}  // namespace vx
