#pragma once

// The file names that lanes of one Download all are fetching right now. Two
// rows of the same name never fetch side by side: they would share one part
// file.

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "http/transfer_control.h"

namespace vx {

class NamesInFlight {
  public:
    // Holds `name` for as long as it lives; waits while another lane holds
    // it. A stop meanwhile ends the wait with nothing held.
    class Claim {
      public:
        Claim(NamesInFlight& names, std::string name, const TransferControl& control);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // False when the worker was stopped before the name came free.
        [[nodiscard]] bool held() const { return held_; }

      private:
        NamesInFlight& names_;
        std::string name_;
        bool held_;
    };

  private:
    // False when stopped before `name` came free.
    bool take(const std::string& name, const TransferControl& control);
    void give_back(const std::string& name);

    std::mutex mutex_;
    std::condition_variable given_back_;
    std::set<std::string> names_;
};

}  // namespace vx
