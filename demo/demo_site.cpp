#include "demo/demo_site.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "demo/author_pages.h"
#include "demo/bad_bodies.h"
#include "demo/byte_range.h"
#include "demo/chaos_answers.h"
#include "demo/fresh_connections.h"
#include "demo/list_page.h"
#include "demo/media_validators.h"
#include "demo/paced_body.h"
#include "demo/silent_mp3.h"
#include "demo/track_catalogue.h"
#include "demo/track_page.h"

namespace vx {
namespace {

enum Site : std::size_t { kCatalogue = 0, kMedia = 1, kAuthor = 2, kSiteCount = 3 };
constexpr std::array<const char*, kSiteCount> kSiteNames = {"catalogue", "media", "author"};

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kHtml = "text/html";
constexpr const char* kMpeg = "audio/mpeg";
constexpr std::string_view kUpdateNoticeTarget = "/?post=5";
// As many as the server library would start on its own.
constexpr std::size_t kServerThreads = 8;
// Silent answers hold their threads long after their clients have gone, and
// a far site serves every connection the program may open at once (lanes
// times connections per file), as a real one would: a connection left
// waiting for a thread would look like a stalled range.
constexpr std::size_t kManyServerThreads = 64;

// A paused client stops reading; give it time before the server gives up on
// the connection. Idle and silent connections are dropped soon, so that
// shutting down never waits long for them.
constexpr time_t kWriteTimeoutSeconds = 10;
constexpr time_t kReadTimeoutSeconds = 1;
constexpr time_t kKeepAliveSeconds = 1;
// A far site keeps connections for many requests, as a real one would.
constexpr std::size_t kFarKeepAliveRequests = 1000;
constexpr int kPacedSendBuffer = 16 * 1024;

Bytes not_found_page() {
    return "<html>\r\n<head><title>404 Not Found</title></head>\r\n"
           "<body><h1>404 Not Found</h1></body>\r\n</html>\r\n";
}

// A web page padded to `length` bytes, for a body that should have been a file.
Bytes page_of_length(std::size_t length) {
    Bytes page = "<!DOCTYPE html>\r\n<html><head><title>Cache</title></head><body>";
    while (page.size() < length) {
        page += "<p>cached</p>";
    }
    page.resize(length);
    return page;
}

// What a range that goes silent sends first.
constexpr std::size_t kBeforeSilence = 64 * 1024;

// A page held in memory and its status.
struct Reply {
    int status = 200;
    std::shared_ptr<const Bytes> body;
};

Reply html(int status, Bytes body) {
    return Reply{status, std::make_shared<const Bytes>(std::move(body))};
}

struct TrackRef {
    std::size_t kind_index;
    std::size_t row;
    std::size_t page_index = 0;  // 0: the list's first page
};

// Further list pages hold as many tracks as the first, up to the usual count:
// a site made for a list of thousands keeps its later pages small.
constexpr int kMostLaterPageTracks = 36;

std::string condition_of(const httplib::Request& request) {
    for (const char* name : {"If-None-Match", "If-Modified-Since"}) {
        if (request.has_header(name)) {
            return std::string(name) + ": " + request.get_header_value(name);
        }
    }
    return {};
}

}  // namespace

struct DemoSite::Impl {
    explicit Impl(DemoSiteOptions site_options);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void build_catalogue();
    void start(Site site);
    void handle(Site site, const httplib::Request& request, httplib::Response& response);
    // Records the request and tells whether its body is to be cut.
    bool record(Site site, const httplib::Request& request, Fault fault);
    Reply find_page(Site site, const httplib::Request& request) const;
    // "http://<host>:<port>", no trailing separator.
    Text base(Site site) const;
    Text media_base() const { return base(kMedia) + "/"; }
    void send_page(const Reply& reply, bool cut, httplib::Response& response);
    // False when the path names no file.
    bool send_media(const httplib::Request& request, bool cut, Fault fault,
                    httplib::Response& response);
    // The page the next media answer sends in place of the file, while the
    // site sends bad bodies; none otherwise.
    std::optional<std::string_view> next_bad_body();
    // True the first time `key` is asked about.
    bool first_time(const std::string& key);
    BodyHooks body_hooks(bool count_media);
    // False when the site began to shut down during the pause.
    bool pause(std::chrono::milliseconds delay);
    bool pause_until(std::chrono::steady_clock::time_point until);
    void wait_for_shutdown();

    const DemoSiteOptions options;
    // The first page's tracks, then those of each further page.
    std::array<std::vector<DemoTrack>, kLastListKind> tracks;
    std::array<std::vector<std::vector<DemoTrack>>, kLastListKind> later_tracks;
    const DemoTrack& track_of(const TrackRef& ref) const {
        return ref.page_index == 0 ? tracks[ref.kind_index][ref.row]
                                   : later_tracks[ref.kind_index][ref.page_index - 1][ref.row];
    }
    void add_tracks(std::vector<DemoTrack>& list, std::size_t kind_index, std::size_t page_index);
    std::unordered_map<std::string, TrackRef> by_link;          // "/play/10001.htm"
    std::unordered_map<std::string, TrackRef> by_media_target;  // "/2024/07/dj10001.mp3"
    const std::vector<DemoTrack> no_tracks;

    mutable std::mutex mutex;
    std::condition_variable wake;  // signalled once, when shutting down
    bool shutting_down = false;
    std::map<std::string, std::shared_ptr<const Bytes>> pages;
    std::map<std::string, Fault> faults;
    bool bad_bodies = options.bad_bodies;
    std::size_t bad_body_turn = 0;      // which page the next bad answer sends
    std::set<std::string> cut_already;  // site name, a space, then the target or path
    std::chrono::milliseconds delay{0};
    std::vector<RecordedRequest> recorded;
    std::atomic<std::uint64_t> media_bytes{0};
    std::array<FreshConnections, kSiteCount> fresh;
    ChaosFaults chaos{options.chaos};

    std::array<httplib::Server, kSiteCount> servers;
    // Atomic: the catalogue's track pages name the media server's port, which
    // is set only after the catalogue server has started serving.
    std::array<std::atomic<int>, kSiteCount> ports{};
    std::array<std::atomic<bool>, kSiteCount> listen_ended{};
    std::array<std::thread, kSiteCount> threads;
};

DemoSite::Impl::Impl(DemoSiteOptions site_options) : options(std::move(site_options)) {
    build_catalogue();
    for (const Site site : {kCatalogue, kMedia, kAuthor}) {
        start(site);
    }
}

DemoSite::Impl::~Impl() {
    {
        const std::lock_guard lock(mutex);
        shutting_down = true;
    }
    wake.notify_all();
    for (std::size_t i = 0; i < kSiteCount; ++i) {
        if (threads[i].joinable()) {
            servers[i].stop();
            threads[i].join();
        }
    }
}

void DemoSite::Impl::add_tracks(std::vector<DemoTrack>& list, std::size_t kind_index,
                                std::size_t page_index) {
    for (std::size_t row = 0; row < list.size(); ++row) {
        DemoTrack& track = list[row];
        if (options.gbk_tags) {
            static constexpr std::array<Mp3Tags, 5> kByRow = {Mp3Tags::cp936_v2, Mp3Tags::cp936_v1,
                                                              Mp3Tags::none, Mp3Tags::cp936_both,
                                                              Mp3Tags::not_text};
            track.tags = kByRow[row % kByRow.size()];
        }
        const SilentMp3 file(track.name.view(), options.mp3_size, track.tags);
        track.mp3_length = file.size();
        if (options.mp3_size == 0) {
            track.mp3 = file.bytes();
        }
        const TrackRef ref{kind_index, row, page_index};
        by_link.emplace(track.link.str(), ref);
        by_media_target.emplace("/" + track.media_id.str() + ".mp3", ref);
    }
}

void DemoSite::Impl::build_catalogue() {
    const int per_page = std::max(0, options.tracks_per_page);
    int serial = 10001;
    for (int kind = kFirstListKind; kind <= kLastListKind; ++kind) {
        const auto kind_index = static_cast<std::size_t>(kind - 1);
        std::vector<DemoTrack>& list = tracks[kind_index];
        list = make_demo_tracks(serial, per_page);
        serial += per_page;
        add_tracks(list, kind_index, 0);
        pages[list_page_path(kind).str()] = std::make_shared<const Bytes>(list_page(kind, list));
    }
    // After every first page's, so that those keep the serials they always had.
    const int later_per_page = std::min(per_page, kMostLaterPageTracks);
    for (int kind = kFirstListKind; kind <= kLastListKind; ++kind) {
        const auto kind_index = static_cast<std::size_t>(kind - 1);
        for (int page = 2; page <= list_page_count(kind); ++page) {
            std::vector<DemoTrack>& list =
                later_tracks[kind_index].emplace_back(make_demo_tracks(serial, later_per_page));
            serial += later_per_page;
            add_tracks(list, kind_index, static_cast<std::size_t>(page - 1));
            pages[list_page_path(kind, page).str()] =
                std::make_shared<const Bytes>(list_page(kind, list, page));
        }
    }
    pages["/"] = std::make_shared<const Bytes>(catalogue_home_page());
}

void DemoSite::Impl::start(Site site) {
    httplib::Server& server = servers[site];
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_read_timeout(kReadTimeoutSeconds);
    server.set_write_timeout(kWriteTimeoutSeconds);
    if (options.round_trip.count() > 0 || options.media_pace > 0) {
        server.set_keep_alive_max_count(kFarKeepAliveRequests);
    }
    // The count of bytes sent is taken as they go into the socket: for a
    // paced media server a small send buffer keeps it close to what is on the
    // wire, however many connections wait on their clients.
    const bool small_buffer = site == kMedia && options.media_pace > 0;
    // Not the library's SO_REUSEPORT, with which a second demo would share a
    // port the first listens on, and never learn that it is taken.
    server.set_socket_options([small_buffer](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (small_buffer) {
            const int size = kPacedSendBuffer;
            setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        }
    });
    // The server deletes the pool when it stops listening.
    server.new_task_queue = [this, site]() -> httplib::TaskQueue* {
        return std::make_unique<MarkingThreadPool>(
                   chaos.active() || options.media_pace > 0 ? kManyServerThreads : kServerThreads,
                   fresh[site])
            .release();
    };
    const httplib::Server::Handler handler = [this, site](const httplib::Request& request,
                                                          httplib::Response& response) {
        handle(site, request, response);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);

    const std::array<int, kSiteCount> asked = {options.ports.catalogue, options.ports.media,
                                               options.ports.author};
    int port = 0;
    if (asked[site] > 0 && server.bind_to_port(kLoopback, asked[site])) {
        port = asked[site];
    } else {
        port = server.bind_to_any_port(kLoopback);
    }
    if (port <= 0) {
        return;
    }
    ports[site] = port;
    threads[site] = std::thread([this, site] {
        servers[site].listen_after_bind();
        listen_ended[site] = true;
    });
    // stop() does nothing before the server runs, so the destructor must not
    // be able to come first.
    while (!servers[site].is_running() && !listen_ended[site]) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool DemoSite::Impl::pause(std::chrono::milliseconds pause_for) {
    return pause_until(std::chrono::steady_clock::now() + pause_for);
}

bool DemoSite::Impl::pause_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex);
    return !wake.wait_until(lock, until, [this] { return shutting_down; });
}

void DemoSite::Impl::wait_for_shutdown() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return shutting_down; });
}

bool DemoSite::Impl::record(Site site, const httplib::Request& request, Fault fault) {
    const std::lock_guard lock(mutex);
    recorded.push_back(RecordedRequest{kSiteNames[site], request.method, request.target,
                                       std::chrono::steady_clock::now(),
                                       request.get_header_value("Range"), condition_of(request)});
    const auto first_time = [&](const std::string& key) {
        return cut_already.insert(std::string(kSiteNames[site]) + " " + key).second;
    };
    switch (fault) {
        case Fault::cut_off:
            return true;
        case Fault::cut_once:
            return first_time(request.target);
        default:
            break;
    }
    return site == kMedia && options.cut_media_once && by_media_target.contains(request.path) &&
           first_time(request.path);
}

void DemoSite::Impl::handle(Site site, const httplib::Request& request,
                            httplib::Response& response) {
    const bool new_connection = fresh[site].take_for_current_thread();
    Fault fault = Fault::none;
    std::chrono::milliseconds pause_for{0};
    {
        const std::lock_guard lock(mutex);
        pause_for = delay;
        if (const auto it = faults.find(request.target); it != faults.end()) {
            fault = it->second;
        }
    }
    const bool cut = record(site, request, fault);
    pause_for += options.round_trip * (new_connection ? 2 : 1);
    if (site == kCatalogue && by_link.contains(request.path)) {
        pause_for += options.track_page_delay;
    }
    if (pause_for.count() > 0) {
        pause(pause_for);
    }
    switch (fault) {
        case Fault::hang:
            wait_for_shutdown();
            // Headers may still go out as the connection closes; the body never does.
            response.set_content_provider(
                1, kHtml, [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        case Fault::not_found:
            send_page(html(404, not_found_page()), false, response);
            return;
        case Fault::error_page:
            send_page(html(200, not_found_page()), false, response);
            return;
        case Fault::cut_off:
        case Fault::cut_once:
        case Fault::partial:
        case Fault::other_copy:
        case Fault::page_ranges:
        case Fault::silent_range_once:
        case Fault::none:
            if (site == kMedia && send_media(request, cut, fault, response)) {
                return;
            }
            send_page(find_page(site, request), cut, response);
            return;
    }
}

Reply DemoSite::Impl::find_page(Site site, const httplib::Request& request) const {
    switch (site) {
        case kCatalogue: {
            {
                const std::lock_guard lock(mutex);
                auto it = pages.find(request.target);
                if (it == pages.end()) {
                    it = pages.find(request.path);
                }
                if (it != pages.end()) {
                    return Reply{200, it->second};
                }
            }
            if (const auto it = by_link.find(request.path); it != by_link.end()) {
                const DemoTrack& track = track_of(it->second);
                return html(200, track_page(track, media_base().view()));
            }
            break;
        }
        case kAuthor:
            if (request.target == kUpdateNoticeTarget) {
                return html(200, update_notice_page(options.published_version.view()));
            }
            if (request.path == "/") {
                return html(200, author_home_page());
            }
            break;
        case kMedia:
        case kSiteCount:
            break;
    }
    return html(404, not_found_page());
}

BodyHooks DemoSite::Impl::body_hooks(bool count_media) {
    BodyHooks hooks;
    hooks.wait_until = [this](std::chrono::steady_clock::time_point until) {
        return pause_until(until);
    };
    if (count_media) {
        hooks.count_sent = [this](std::size_t bytes) { media_bytes += bytes; };
    }
    return hooks;
}

void DemoSite::Impl::send_page(const Reply& reply, bool cut, httplib::Response& response) {
    response.status = reply.status;
    if (!cut || reply.body->empty()) {
        response.set_content(*reply.body, kHtml);
        return;
    }
    const std::size_t size = reply.body->size();
    const BodyPlan plan{0, size, size / 2, 0};
    const BodySource source = [body = reply.body](std::size_t offset, std::size_t count,
                                                  Bytes& out) {
        if (offset < body->size()) {
            out.append(*body, offset, count);
        }
    };
    response.set_content_provider(size, kHtml, paced_body(plan, source, body_hooks(false)));
}

std::optional<std::string_view> DemoSite::Impl::next_bad_body() {
    const std::lock_guard lock(mutex);
    if (!bad_bodies) {
        return std::nullopt;
    }
    return bad_body(bad_body_turn++);
}

namespace {

// A cache's page under a binary label: no validator of the file's, a 206 for
// the asked first byte when a range was asked, a 200 otherwise.
void answer_bad_body(const httplib::Request& request, std::string_view page, std::size_t size,
                     httplib::Response& response) {
    const RangeChoice choice = choose_range({request.get_header_value("Range"), ""}, {}, size);
    // The server library would cut the body to the request's range by itself.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 200;
    if (choice.kind == RangeChoice::Kind::part) {
        const std::size_t length = std::min(page.size(), choice.length);
        page = page.substr(0, length);
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(choice.first) + "-" +
                                                 std::to_string(choice.first + length - 1) + "/" +
                                                 std::to_string(size));
    }
    response.set_content(std::string(page), std::string(kBadBodyType));
}

}  // namespace

bool DemoSite::Impl::first_time(const std::string& key) {
    const std::lock_guard lock(mutex);
    return cut_already.insert(key).second;
}

bool DemoSite::Impl::send_media(const httplib::Request& request, bool cut, Fault fault,
                                httplib::Response& response) {
    const auto found = by_media_target.find(request.path);
    if (found == by_media_target.end()) {
        return false;
    }
    const DemoTrack& track = track_of(found->second);
    const std::size_t size = track.mp3_length;
    if (std::optional<std::string_view> page = next_bad_body()) {
        answer_bad_body(request, *page, size, response);
        return true;
    }
    const bool ranged = request.has_header("Range");
    const bool other_copy = fault == Fault::other_copy && ranged;
    const bool page_body = fault == Fault::page_ranges && ranged;
    // Another copy: another title makes other bytes and another tag.
    const std::string title =
        other_copy ? std::string(track.name.view()) + " (copy)" : std::string(track.name.view());
    const std::string etag = media_etag(request.path, title, size);
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", std::string(kMediaLastModified));
    response.set_header("Accept-Ranges", "bytes");
    if (not_modified(request.get_header_value("If-None-Match"),
                     request.get_header_value("If-Modified-Since"), etag, kMediaLastModified)) {
        response.status = 304;
        return true;
    }

    // A copy that ignores If-Range answers any Range it can.
    const std::string if_range =
        other_copy || page_body ? etag : request.get_header_value("If-Range");
    RangeChoice choice = choose_range({request.get_header_value("Range"), if_range},
                                      {etag, kMediaLastModified}, size);
    // The server library would cut the body to the request's range by itself,
    // whatever the status and whatever If-Range says; the range is answered
    // here instead. The request object is the library's own, not a constant.
    const_cast<httplib::Request&>(request).ranges.clear();

    const std::string total = std::to_string(size);
    if (choice.kind == RangeChoice::Kind::unsatisfiable) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + total);
        response.set_content("", kHtml);
        return true;
    }
    const ChaosAnswer fate = chaos.active() ? chaos.next(size) : ChaosAnswer{};
    if (fate.kind == ChaosBreak::busy) {
        answer_busy(fate, response);
        return true;
    }
    BodyPlan plan{0, size, size, options.media_pace};
    response.status = 200;
    if (fault == Fault::partial) {
        choice = RangeChoice{.kind = RangeChoice::Kind::part, .first = 0, .length = size / 2};
    }
    if (choice.kind == RangeChoice::Kind::part) {
        plan.first = choice.first;
        plan.length = choice.length;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(choice.first) + "-" +
                                                 std::to_string(choice.first + choice.length - 1) +
                                                 "/" + total);
    }
    plan.send_limit = cut ? plan.length / 2 : plan.length;
    plan.send_limit = std::min(plan.send_limit, chaos_send_limit(fate, size, plan.length));

    BodySource source;
    if (page_body) {
        // The page begins at the answer's first byte, wherever that is in the file.
        source = [page = std::make_shared<const Bytes>(page_of_length(plan.length)),
                  first = plan.first](std::size_t offset, std::size_t count, Bytes& out) {
            const std::size_t at = offset - first;
            if (at < page->size()) {
                out.append(*page, at, std::min(count, page->size() - at));
            }
        };
    } else if (options.mp3_size == 0 && !other_copy) {
        source = [&track](std::size_t offset, std::size_t count, Bytes& out) {
            if (offset < track.mp3.size()) {
                out.append(track.mp3, offset, count);
            }
        };
    } else {
        const std::size_t length = options.mp3_size == 0 ? size : options.mp3_size;
        source = [file = std::make_shared<const SilentMp3>(title, length, track.tags)](
                     std::size_t offset, std::size_t count, Bytes& out) {
            file->append_range(offset, count, out);
        };
    }
    httplib::ContentProvider body = paced_body(plan, source, body_hooks(true));
    if (fault == Fault::silent_range_once && choice.kind == RangeChoice::Kind::part &&
        choice.first > 0 && first_time("silent " + request.path)) {
        // A little of the body, then silence: the connection stays open.
        const std::size_t quiet_from = std::min<std::size_t>(plan.length, kBeforeSilence);
        body = [this, body = std::move(body), quiet_from](std::size_t offset, std::size_t length,
                                                          httplib::DataSink& sink) {
            if (offset >= quiet_from) {
                wait_for_shutdown();
                return false;
            }
            return body(offset, length, sink);
        };
    }
    response.set_content_provider(plan.length, kMpeg,
                                  with_chaos(fate.kind, plan.send_limit, options.chaos.silence,
                                             std::move(body), body_hooks(false).wait_until));
    return true;
}

DemoSite::DemoSite(DemoSiteOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DemoSite::~DemoSite() = default;

Text DemoSite::Impl::base(Site site) const {
    static constexpr std::array<const char*, kSiteCount> kHostPrefixes = {"www.", "media.",
                                                                          "author."};
    const std::string host = options.host_name.empty()
                                 ? std::string(kLoopback)
                                 : std::string(kHostPrefixes[site]) + options.host_name;
    return Text("http://" + host + ":" + std::to_string(ports[site]));
}

SiteAddresses DemoSite::addresses() const {
    return SiteAddresses{impl_->base(kCatalogue), impl_->media_base(), impl_->base(kAuthor)};
}

DemoPorts DemoSite::ports() const {
    return DemoPorts{impl_->ports[kCatalogue], impl_->ports[kMedia], impl_->ports[kAuthor]};
}

Text DemoSite::list_page_address(int kind, int page) const {
    const Text path = list_page_path(kind, page);
    return path.empty() ? Text() : addresses().catalogue_base + path;
}

const std::vector<DemoTrack>& DemoSite::tracks(int kind, int page) const {
    if (page < 1 || page > list_page_count(kind)) {
        return impl_->no_tracks;
    }
    const auto kind_index = static_cast<std::size_t>(kind - 1);
    return page == 1 ? impl_->tracks[kind_index]
                     : impl_->later_tracks[kind_index][static_cast<std::size_t>(page - 2)];
}

Bytes DemoSite::mp3_file(const DemoTrack& track) const {
    if (impl_->options.mp3_size == 0 && !track.mp3.empty()) {
        return track.mp3;
    }
    return SilentMp3(track.name.view(), impl_->options.mp3_size, track.tags).bytes();
}

bool DemoSite::serving() const {
    for (std::size_t i = 0; i < kSiteCount; ++i) {
        if (impl_->ports[i] <= 0 || !impl_->servers[i].is_running()) {
            return false;
        }
    }
    return true;
}

void DemoSite::put_page(const std::string& target, Bytes body) {
    const std::lock_guard lock(impl_->mutex);
    impl_->pages[target] = std::make_shared<const Bytes>(std::move(body));
}

void DemoSite::set_fault(const std::string& target, Fault fault) {
    const std::lock_guard lock(impl_->mutex);
    if (fault == Fault::none) {
        impl_->faults.erase(target);
    } else {
        impl_->faults[target] = fault;
    }
}

void DemoSite::set_bad_bodies(bool on) {
    const std::lock_guard lock(impl_->mutex);
    impl_->bad_bodies = on;
}

void DemoSite::set_delay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(impl_->mutex);
    impl_->delay = std::max(delay, std::chrono::milliseconds(0));
}

std::vector<RecordedRequest> DemoSite::requests() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

void DemoSite::clear_requests() {
    const std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
}

std::uint64_t DemoSite::media_bytes_sent() const {
    return impl_->media_bytes.load();
}

std::size_t DemoSite::media_connections() const {
    return impl_->fresh[kMedia].connections_taken_up();
}

}  // namespace vx
