/*
 * Runs the collection on one background thread that owns the store. The constructor starts run(),
 * which opens the file, reports the outcome, then takes queued jobs first in, first out, with an
 * optional periodic tick between them. post, set_tick and the destructor share the queue and flags
 * under one mutex and wake the thread; drain waits until done_ catches up with posted_.
 */
#include "app/collection/collection_worker.h"

#include <utility>

namespace vx {

std::int64_t seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

CollectionWorker::CollectionWorker(std::filesystem::path file, Opened opened)
    : file_(std::move(file)), opened_(std::move(opened)), thread_([this] { run(); }) {}

// Jobs still queued run before the loop exits, and a set tick runs once more, because run() takes
// jobs first and treats ending_ as a tick being due.
CollectionWorker::~CollectionWorker() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CollectionWorker::post(Job job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++posted_;
    }
    wake_.notify_all();
}

void CollectionWorker::set_tick(std::chrono::milliseconds interval, Job tick) {
    {
        const std::lock_guard lock(mutex_);
        interval_ = interval;
        tick_ = std::move(tick);
    }
    wake_.notify_all();
}

// posted_ is read when the call begins, so jobs posted afterwards are not waited for.
void CollectionWorker::drain() {
    std::unique_lock lock(mutex_);
    const std::uint64_t wanted = posted_;
    drained_.wait(lock, [&] { return done_ >= wanted; });
}

void CollectionWorker::run() {
    // Without a connection no store exists, and every job receives null.
    OpenedCollection opened = open_collection_file(file_, seconds_now());
    if (opened.db) {
        store_.emplace(std::move(opened.db));
    }
    if (opened_) {
        opened_(opened.status, opened.put_aside);
    }
    CollectionStore* store = store_ ? &*store_ : nullptr;
    auto next_tick = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (true) {
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job(store);
            lock.lock();
            ++done_;
            drained_.notify_all();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // A tick runs only when the queue is empty, so a busy queue delays it, and the next one is
        // timed from the end of this one. When ending_ is set, the tick runs once and the loop
        // ends unless a job arrived meanwhile.
        if (tick_ && (ending_ || now >= next_tick)) {
            Job tick = tick_;
            lock.unlock();
            tick(store);
            lock.lock();
            next_tick = std::chrono::steady_clock::now() + interval_;
            if (ending_ && jobs_.empty()) {
                break;
            }
            continue;
        }
        if (ending_) {
            break;
        }
        if (tick_) {
            wake_.wait_until(lock, next_tick);
        } else {
            wake_.wait(lock);
        }
    }
}

}  // namespace vx
