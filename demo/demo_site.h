#pragma once

// A small catalogue site on loopback: list pages of all five kinds, track
// pages with the media script line, a media server with small MP3 files and an
// update-notice page. The demo program, the tests and the benchmarks use it
// alike. It can also play a far network: a round trip before every answer and
// a paced media server whose bodies may be cut once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/site/site_addresses.h"
#include "demo/chaos_faults.h"
#include "demo/demo_track.h"
#include "text/text.h"

namespace vx {

// The ports the three sites ask for on 127.0.0.1; 0: any free one.
struct DemoPorts {
    int catalogue = 0;
    int media = 0;
    int author = 0;
    bool operator==(const DemoPorts&) const = default;
};

struct DemoSiteOptions {
    // A port asked for that is taken gives way to any free one.
    DemoPorts ports{};
    // The name the addresses use in place of 127.0.0.1: "www.<name>",
    // "media.<name>" and "author.<name>". A name under ".localhost" reaches
    // loopback without /etc/hosts, since libcurl resolves those itself.
    std::string host_name{};
    int tracks_per_page = 36;          // tracks on each list page
    std::size_t mp3_size = 0;          // 0: a small file; otherwise exactly this many bytes
    Text published_version = "1.0.1";  // what the update-notice page publishes

    // A far network. Every answer waits one round trip before it goes out, and
    // one more on a new connection, for its setup.
    std::chrono::milliseconds round_trip{0};
    // Media bodies go out at this many bytes per second on each connection,
    // in small slices; 0 sends them as fast as the client takes them.
    std::size_t media_pace = 0;
    // Every media body is cut halfway on the first request for its path only.
    bool cut_media_once = false;
    // Track pages answer this much later than the rest: a site slow to build them.
    std::chrono::milliseconds track_page_delay{0};
    // A share of media answers broken from a seed (see chaos_faults.h).
    ChaosOptions chaos{};
    // Every media request is answered with a page under a binary label, as a
    // failing cache or a rate limiter would (see bad_bodies.h).
    bool bad_bodies = false;
    // The files carry code page 936 tags marked as ISO-8859-1, as many
    // catalogues' do: by row, in an ID3v2.3 tag, in an ID3v1 tag, none, both,
    // and one that is not text at all.
    bool gbk_tags = false;
};

// One request as the server received it.
struct RecordedRequest {
    std::string server;  // "catalogue", "media" or "author"
    std::string method;
    std::string target;  // path and query as sent
    std::chrono::steady_clock::time_point at;
    std::string range;  // the Range header as sent; empty when none
    // The If-None-Match or If-Modified-Since line as sent; empty when none.
    std::string condition;
};

enum class Fault {
    none,
    not_found,   // answer 404 with a small error page
    cut_off,     // announce the whole length, send half, close
    hang,        // accept and send nothing until the site shuts down
    cut_once,    // cut_off for the first request only; later ones are served whole
    error_page,  // answer 200 with an HTML error page in place of the file
    partial,     // answer a media request with a 206 for the file's first half, asked or not
    // Media requests with a Range are answered from another copy of the file:
    // a 206 for the asked bytes with another ETag and other bytes, If-Range
    // ignored, as a broken cache would. Requests without a Range are served
    // as usual.
    other_copy,
    // Media requests with a Range are answered with a 206 for the asked bytes
    // whose body is a web page (typed audio/mpeg, so only its bytes tell).
    page_ranges,
    // The first media request whose range starts past byte 0 sends its head
    // and a little of its body, then nothing until the site shuts down.
    silent_range_once,
};

class DemoSite {
  public:
    explicit DemoSite(DemoSiteOptions options = {});
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // All three sites on loopback, each on the port asked for or a free one
    // chosen at start.
    SiteAddresses addresses() const;
    // The ports the three sites listen on.
    DemoPorts ports() const;

    // Kind 1 to 5; kind 5 is the list index "/DJlist/index.htm". Empty for
    // any other kind. Track names and links differ across all five lists and
    // all their pages. Pages 2 to 9 (kinds other than 4, whose list has one
    // page) hold tracks_per_page tracks each, but 36 at most.
    Text list_page_address(int kind, int page = 1) const;
    const std::vector<DemoTrack>& tracks(int kind, int page = 1) const;
    // The bytes the media server sends for `track`, whether held or streamed.
    Bytes mp3_file(const DemoTrack& track) const;
    // False when a server could not bind or start; its address then names port 0.
    bool serving() const;

    // Serves `body` for `target` (path and optional query) on the catalogue
    // site, replacing any page there.
    void put_page(const std::string& target, Bytes body);
    // A fault for one target (path and optional query, compared with the
    // request's target as sent) on any of the three sites; Fault::none clears it.
    void set_fault(const std::string& target, Fault fault);
    // Turns the answers of bad_bodies on or off while the site serves.
    void set_bad_bodies(bool on);
    // A pause before every response from now on; zero ends it. Shutting down
    // cuts a pause short.
    void set_delay(std::chrono::milliseconds delay);

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

    // Body bytes the media server has handed to its connections since start,
    // cut and ranged answers counted as far as they went.
    std::uint64_t media_bytes_sent() const;
    // Connections the media server has taken up since start.
    std::size_t media_connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx
