/*
 * Keeps a mutex-guarded set of names; a Claim takes its name when built and gives it back when
 * destroyed, waking every waiting lane.
 */
#include "app/core/workers/names_in_flight.h"

#include <chrono>

namespace vx {

NamesInFlight::Claim::Claim(NamesInFlight& names, std::string name, const TransferControl& control)
    : names_(names), name_(std::move(name)), held_(names_.take(name_, control)) {}

NamesInFlight::Claim::~Claim() {
    if (held_) {
        names_.give_back(name_);
    }
}

bool NamesInFlight::take(const std::string& name, const TransferControl& control) {
    std::unique_lock lock(mutex_);
    // A loop rather than a single wait: a woken lane may find that another lane has taken the name
    // again.
    while (names_.contains(name)) {
        // Looked at now and then, so that Stop reaches a lane waiting here.
        given_back_.wait_for(lock, std::chrono::milliseconds(50));
        if (control.stopped()) {
            return false;
        }
    }
    names_.insert(name);
    return true;
}

void NamesInFlight::give_back(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        names_.erase(name);
    }
    given_back_.notify_all();
}

}  // namespace vx
