#pragma once

// What came of a web_access call, as a value for the callers to branch on:
// its numbered status text says the same in words, and only http/ reads those.

#include <string_view>

namespace vx {

struct WebAccessOutcome {
    enum class Kind {
        bad_address,      // 701: the address could not be parsed
        headers_refused,  // 710: the request's header lines were refused
        send_failed,      // 711: the request never went out
        no_response,      // 712: nothing came back
        read_failed,      // 713: the body broke off
        answered,         // a status line came back (see http_status)
        unknown,          // a status text of no known form
    };
    Kind kind = Kind::unknown;
    int http_status = 0;  // with answered: the status line's code

    bool success() const noexcept {
        return kind == Kind::answered && http_status >= 200 && http_status <= 299;
    }
    friend bool operator==(const WebAccessOutcome&, const WebAccessOutcome&) = default;
};

// The outcome that a call's `status_text` (code page 936) stands for.
WebAccessOutcome web_access_outcome(std::string_view status_text);

}  // namespace vx
