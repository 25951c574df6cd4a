#pragma once

// What became of the last search, as values: the empty list's line is made
// from them where it is shown.

#include <string_view>

#include "app/core/run/connect_failure.h"
#include "text/text.h"

namespace vx {

// What became of the last search, as far as the empty list needs to tell it.
struct SearchOutcome {
    enum class Kind {
        not_searched,    // nothing asked yet
        searching,       // the list page is on its way
        reading_pages,   // the pager's pages are being read: `page` of `pages` known so far
        bad_address,     // the address could not be read as one
        connect_failed,  // no connection to `host` (see `connect_failure`)
        no_response,     // connected and asked, but no answer came
        read_failed,     // the page broke off
        http_error,      // the server answered `http_status`
        no_tracks,       // a page came, but its table held no track
        found_tracks,    // the list has rows; no hint is shown
    };

    Kind kind = Kind::not_searched;
    Text host = {};                                            // for connect_failed
    int http_status = 0;                                       // for http_error
    ConnectFailure connect_failure = ConnectFailure::unknown;  // for connect_failed
    // For reading_pages, and for a failure of a page after the first: which
    // page of how many known so far. 0 when the outcome is the first page's.
    int page = 0;
    int pages = 0;

    friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

// The outcome of a list page fetched with web_access: `address` as asked,
// the call's `status_text` (a numbered 70x/71x message when it failed, the
// status line's code and reason otherwise) and the number of tracks the cut
// found. The connect failure's cause is not in the status text; the caller
// sets it when its transport tells it.
SearchOutcome search_outcome_from_web_access(std::string_view address, std::string_view status_text,
                                             int tracks_found);

}  // namespace vx
