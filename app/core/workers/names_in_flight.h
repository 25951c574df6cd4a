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
    // it, and ends the worker (WorkerStopped) when stopped meanwhile.
    class Claim {
      public:
        Claim(NamesInFlight& names, std::string name, const TransferControl& control);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

      private:
        NamesInFlight& names_;
        std::string name_;
    };

  private:
    void take(const std::string& name, const TransferControl& control);
    void give_back(const std::string& name);

    std::mutex mutex_;
    std::condition_variable given_back_;
    std::set<std::string> names_;
};

}  // namespace vx
