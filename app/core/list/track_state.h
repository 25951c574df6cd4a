#pragma once

// A track's download state as a value. The workers decide on the value;
// the words the list shows for it are made where it is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/tags/tag_encoding_fix.h"
#include "download/file_fetch.h"
#include "http/web_access_outcome.h"
#include "text/text.h"

namespace vx {

// A row just appended, before the search marks it ready: shown empty.
struct TrackUnmarked {
    bool operator==(const TrackUnmarked&) const = default;
};
struct TrackReady {
    bool operator==(const TrackReady&) const = default;
};
struct TrackDownloading {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = std::nullopt;
    // Averaged over the last few seconds; none before the body flows, or
    // while it does not (a retry waiting, a resume just begun).
    std::optional<double> bytes_per_second = std::nullopt;
    // The row's own worker is paused.
    bool paused = false;
    bool operator==(const TrackDownloading&) const = default;
};
struct TrackDone {
    // The server said the file in place is current: nothing was moved.
    bool unchanged = false;
    // Why the tags were left as they came, when they were to be made Unicode.
    std::optional<TagsLeft> tags_left = std::nullopt;
    bool operator==(const TrackDone&) const = default;
};
// A download that Stop ended partway, or that was under way when the window
// closed. Due: the next download goes on from where it stopped.
struct TrackStopped {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = std::nullopt;
    bool operator==(const TrackStopped&) const = default;
};
// A track saved before, in any folder, that Download all passed over: "已下载过".
struct TrackCollected {
    bool operator==(const TrackCollected&) const = default;
};
// Why a track page gave no MP3 address.
struct PageFailure {
    enum class Kind {
        unread,           // the page could not be read: see `call`
        off_site,         // its link led off the list's site, so it was not asked for
        no_media_server,  // no media server is known for the site
    };
    Kind kind = Kind::unread;
    std::string host = {};       // unread: the page's host
    WebAccessOutcome call = {};  // unread: what the request came to
    int transport_code = 0;      // unread: libcurl's result code
    bool proxied = false;        // unread: asked through a proxy
    bool operator==(const PageFailure&) const = default;
};

// Why a download failed, as the values its words are made from.
struct TrackFailed {
    Failure failure = {};  // the last response's status goes with it
    // How far the body had come (a transfer cut off).
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = std::nullopt;
    bool proxied = false;  // the request went through a proxy
    int retries = 0;       // tried again this often before it gave up
    // The row had no address to fetch, and why when its page said.
    bool no_address = false;
    std::optional<PageFailure> page = std::nullopt;
    bool operator==(const TrackFailed&) const = default;
};

// For a track page fetched with web_access from `address`: its `status_text`
// and libcurl's `transport_code`; `proxied` when it went through a proxy.
// None when the page came.
std::optional<PageFailure> page_failure_of(std::string_view address, std::string_view status_text,
                                           int transport_code, bool proxied);

// The one way a finished fetch's failure becomes a row's: `proxied` when it
// went through a proxy, `retries` when it was tried again.
TrackFailed track_failed(const FileFetchResult& result, bool proxied, int retries);

using TrackState = std::variant<TrackUnmarked, TrackReady, TrackDownloading, TrackDone, TrackFailed,
                                TrackStopped, TrackCollected>;

// Download all takes rows that are ready, those that failed or stopped
// before, and those it passed over as saved before (fetched once the user
// no longer wants them passed over).
bool is_due(const TrackState& state);

}  // namespace vx
