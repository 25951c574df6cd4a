// Pause holds a transfer still and Stop ends it promptly, for web_access and
// for the plain file fetch.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "download/file_fetch.h"
#include "http/web_access.h"
#include "tests/http/raw_server.h"
#include "tests/support/failure_kind.h"
#include "tests/support/mp3_body.h"
#include "tests/support/stop_bound.h"
#include "tests/support/temp_folder.h"

// Lookups of this one name hang, as with a name server that does not answer;
// every other name goes to the C library.
constexpr std::string_view kSlowLookupHost = "slow-lookup.test";

// Because it is defined in the test binary, this getaddrinfo is used in place of the C library's
// for the program's lookups. That lets the slow host be held for three seconds and then failed
// with EAI_AGAIN, the temporary-failure code.
extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (name != nullptr && std::string_view(name) == kSlowLookupHost) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT finds the next definition after this one in lookup order, the C library's. The
    // static resolves it once, on first use.
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(name, service, hints, result);
}

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::RawServer;

// Status texts that web_access reports for failures. The tests below expect 711 when stopped
// before sending or during the name lookup, 712 while waiting for the response, and 713 while
// reading the body.
const Text kMessage711("711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!");
const Text kMessage712("712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!");
const Text kMessage713("713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!");

using testing::kTransferStopBound;

// 32 MiB: with a millisecond's pause per block, the stream lasts long enough for a test to pause
// or stop it mid-body.
constexpr std::size_t kStreamBytes = 32u << 20;

// Streams a large body, a block each millisecond, so that a test can act mid-body.
void stream_body(RawConnection& connection) {
    if (connection.read_request().empty()) {
        return;
    }
    // A fixed Content-Length tells the client the full size. Any failed send, because the client
    // has gone or the server is stopping, ends the script.
    if (!connection.send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kStreamBytes) +
                         "\r\n\r\n")) {
        return;
    }
    // Audio from the first byte on: a download keeps nothing else.
    const std::string block = test::mp3_body(64 * 1024);
    for (std::size_t sent = 0; sent < kStreamBytes; sent += block.size()) {
        if (!connection.send(block)) {
            return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

// Polls every 5 ms until the deadline, then checks once more, so a condition that became true
// during the last sleep still counts.
template <typename Predicate>
bool wait_until(Predicate predicate, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return predicate();
}

// Waits until what was already in socket buffers has drained: the count
// has not moved for 300 ms. Returns it.
template <typename Count>
std::size_t settled_count(Count count) {
    // Gives up after 50 rounds, about 15 s, and returns the last count even if it is still moving.
    std::size_t last = count();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(300ms);
        const std::size_t now = count();
        if (now == last) {
            break;
        }
        last = now;
    }
    return last;
}

TEST(TransferPause, NothingIsSentWhilePausedBeforeTheRequest) {
    RawServer server([](RawConnection& connection) {
        if (!connection.read_request().empty()) {
            connection.send(test::http_reply("HTTP/1.1 200 OK", "", "late"));
        }
    });
    TransferControl control;
    control.pause();
    auto call =
        std::async(std::launch::async, [&] { return web_access(Text(server.url("/")), &control); });
    std::this_thread::sleep_for(300ms);
    // While paused before the request, 300 ms pass with no connection accepted; after resume,
    // exactly one connection serves the call.
    EXPECT_EQ(server.connections(), 0);
    control.resume();
    EXPECT_EQ(call.get(), Text("late"));
    EXPECT_EQ(server.connections(), 1);
}

// Answers "/old" with a redirect to "/new", pausing `control` just before it
// sends the redirect: the Pause arrives while the call waits for the answer
// that would wake it. Counts the requests it receives.
std::unique_ptr<RawServer> redirect_that_pauses(TransferControl& control,
                                                std::atomic<int>& requests,
                                                const std::string& final_body) {
    return std::make_unique<RawServer>([&control, &requests,
                                        final_body](RawConnection& connection) {
        // Keeps reading requests on the same connection, so a client that reuses it for the
        // redirect is answered there as well.
        for (;;) {
            const std::string request = connection.read_request();
            if (request.empty()) {
                return;
            }
            ++requests;
            if (request.starts_with("GET /old ")) {
                std::this_thread::sleep_for(30ms);
                control.pause();
                connection.send(test::http_reply("HTTP/1.1 302 Found", "Location: /new\r\n", ""));
            } else {
                connection.send(test::http_reply("HTTP/1.1 200 OK", "", final_body));
            }
        }
    });
}

TEST(TransferPause, RedirectIsNotFollowedWhilePaused) {
    TransferControl control;
    std::atomic<int> requests{0};
    // server is declared after control and requests, so it is destroyed first, joining the thread
    // whose script holds references to both.
    const auto server = redirect_that_pauses(control, requests, "arrived");
    auto call = std::async(std::launch::async,
                           [&] { return web_access(Text(server->url("/old")), &control); });
    std::this_thread::sleep_for(300ms);
    // Only the /old request has arrived 300 ms into the pause: the 302 was received but not
    // followed.
    EXPECT_EQ(requests.load(), 1);
    control.resume();
    EXPECT_EQ(call.get(), Text("arrived"));
    EXPECT_EQ(requests.load(), 2);
}

TEST(TransferPause, FileFetchFollowsNoRedirectWhilePaused) {
    TransferControl control;
    std::atomic<int> requests{0};
    const auto server =
        redirect_that_pauses(control, requests, test::mp3_body(test::kSmallestMp3Body));
    const testing::TempFolder temp;
    const auto& folder = temp.path();
    auto fetch = std::async(std::launch::async, [&] {
        return fetch_to_file(server->url("/old"), folder / "t.mp3", &control);
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(requests.load(), 1);
    control.resume();
    const FileFetchResult result = fetch.get();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(requests.load(), 2);
}

TEST(TransferPause, PausedUploadSendsNothingNewUntilResumed) {
    const std::size_t body_size = 16u << 20;
    // Starts true, so the server reads the body with 2 ms pauses and the 16 MiB cannot all arrive
    // before the pause. It is cleared before resume, so the rest is read at full speed.
    std::atomic<bool> slow{true};  // until the pause has been watched
    RawServer server([&slow](RawConnection& connection) {
        connection.read_request([&slow] { return slow.load(); });
        connection.send(test::http_reply("HTTP/1.1 200 OK", "", "stored"));
    });
    TransferControl control;
    WebAccessParams params;
    // Method 1 maps to POST in the request_method table.
    params.method = 1;
    params.body_bytes = Bytes(body_size, 'u');
    params.control = &control;
    params.timeout_seconds = 1;  // paused time must not count as idle time
    auto call =
        std::async(std::launch::async, [&] { return web_access(Text(server.url("/up")), params); });

    ASSERT_TRUE(wait_until([&] { return server.bytes_received() > 1024 * 1024; }, 5s));
    control.pause();
    // settled_count waits until bytes still in socket buffers have been read, so held_at is where
    // the client really stopped sending.
    const std::size_t held_at = settled_count([&] { return server.bytes_received(); });
    std::this_thread::sleep_for(1200ms);  // longer than the idle limit
    // An unchanged count after the sleep, followed by the 200 OK, shows that the call neither sent
    // nor timed out while paused.
    EXPECT_EQ(server.bytes_received(), held_at);
    EXPECT_LT(held_at, body_size);
    slow = false;
    control.resume();
    EXPECT_EQ(call.get(), Text("stored"));
    EXPECT_EQ(params.status_text, Text("200 OK"));
}

TEST(TransferPause, PausedDownloadTakesNothingNewUntilResumed) {
    RawServer server(stream_body);
    const testing::TempFolder temp;
    const auto& folder = temp.path();
    TransferControl control;
    auto fetch = std::async(std::launch::async, [&] {
        return fetch_to_file(server.url("/big.mp3"), folder / "big.mp3", &control);
    });
    // Pauses once more than 4 MiB has gone out. When the client stops reading, the buffers fill
    // and the server's sends stall, so bytes_sent settles below 32 MiB.
    ASSERT_TRUE(wait_until([&] { return server.bytes_sent() > 4u << 20; }, 5s));
    control.pause();
    const std::size_t held_at = settled_count([&] { return server.bytes_sent(); });
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(server.bytes_sent(), held_at);
    EXPECT_LT(held_at, kStreamBytes);
    control.resume();
    const FileFetchResult result = fetch.get();
    EXPECT_TRUE(result.ok());
    // After resume the file holds the whole body, so nothing was lost across the pause.
    EXPECT_EQ(std::filesystem::file_size(folder / "big.mp3"), kStreamBytes);
}

// Stop is checked in each phase: waiting for a response, and mid-body.
TEST(TransferStop, EndsAWebAccessCallPromptlyWithThePhaseMessage) {
    struct Case {
        std::string name;
        RawServer::Script script;
        Text message;
    };
    // The first script never answers and only drains what arrives, so the call is still waiting
    // for a response. The second script promises 100000 body bytes, sends 7, then goes silent.
    const Case cases[] = {
        {"waiting for the response", [](RawConnection& connection) { connection.wait_for_close(); },
         kMessage712},
        {"reading the body",
         [](RawConnection& connection) {
             if (!connection.read_request().empty()) {
                 connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial");
                 connection.wait_for_close();
             }
         },
         kMessage713},
    };
    for (const auto& c : cases) {
        RawServer server(c.script);
        TransferControl control;
        WebAccessParams params;
        params.control = &control;
        // Pre-filled so the last check shows that a stopped call leaves response_bytes as it was.
        params.response_bytes = Bytes("untouched");
        std::chrono::steady_clock::time_point returned;
        // returned is taken inside the worker, so the bound measures how fast web_access reacts,
        // not how fast the future is joined.
        auto call = std::async(std::launch::async, [&] {
            Text result = web_access(Text(server.url("/")), params);
            returned = std::chrono::steady_clock::now();
            return result;
        });
        // Any received byte means the request is on the wire. The extra 150 ms lets the call
        // settle into the phase each case tests.
        ASSERT_TRUE(wait_until([&] { return server.bytes_received() > 0; }, 2s)) << c.name;
        std::this_thread::sleep_for(150ms);
        const auto stopped_at = std::chrono::steady_clock::now();
        control.stop();
        EXPECT_EQ(call.get(), Text()) << c.name;
        EXPECT_LT(returned - stopped_at, kTransferStopBound) << c.name;
        EXPECT_EQ(params.status_text, c.message) << c.name;
        EXPECT_EQ(params.response_bytes, Bytes("untouched")) << c.name;
    }
}

// A name lookup that hangs holds neither Stop nor the time limit.
TEST(TransferStop, EndsACallWhoseNameLookupHangs) {
    // The host held by the getaddrinfo above for three seconds, tried with Stop, with a one-second
    // time limit, and with the file fetch.
    const std::string url = "http://" + std::string(kSlowLookupHost) + "/";
    {
        TransferControl control;
        WebAccessParams params;
        params.control = &control;
        auto call = std::async(std::launch::async, [&] { return web_access(Text(url), params); });
        std::this_thread::sleep_for(200ms);
        const auto stopped_at = std::chrono::steady_clock::now();
        control.stop();
        EXPECT_EQ(call.get(), Text());
        EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, kTransferStopBound);
        EXPECT_EQ(params.status_text, kMessage711);
    }
    {
        WebAccessParams params;
        params.timeout_seconds = 1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(web_access(Text(url), params), Text());
        // The one-second limit ends the call well before the three-second lookup returns, and it
        // is reported with the same 711 message.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(params.status_text, kMessage711);
    }
    {
        const testing::TempFolder temp;
        const auto& folder = temp.path();
        TransferControl control;
        auto fetch = std::async(std::launch::async,
                                [&] { return fetch_to_file(url, folder / "t.mp3", &control); });
        std::this_thread::sleep_for(200ms);
        const auto stopped_at = std::chrono::steady_clock::now();
        control.stop();
        EXPECT_FALSE(fetch.get().ok());
        EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, kTransferStopBound);
        // The fetch stopped during the lookup creates no file in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

TEST(TransferStop, StopWhilePausedBeforeSendingIsASendFailure) {
    TransferControl control;
    control.pause();
    control.stop();
    WebAccessParams params;
    params.control = &control;
    // The control is already paused and stopped, so the call ends with the 711 message instead of
    // waiting for a resume.
    EXPECT_EQ(web_access(Text("http://127.0.0.1:9/"), params), Text());
    EXPECT_EQ(params.status_text, kMessage711);
}

TEST(TransferStop, EndsAFileFetchPromptlyAndLeavesNoFile) {
    RawServer server(stream_body);
    const testing::TempFolder temp;
    const auto& folder = temp.path();
    TransferControl control;
    std::chrono::steady_clock::time_point returned;
    auto fetch = std::async(std::launch::async, [&] {
        FileFetchResult result =
            fetch_to_file(server.url("/big.mp3"), folder / "big.mp3", &control);
        returned = std::chrono::steady_clock::now();
        return result;
    });
    // Stops once more than 1 MiB has streamed, mid-body. The result must be classed as stopped,
    // with no partly written file left in the folder.
    ASSERT_TRUE(wait_until([&] { return server.bytes_sent() > 1u << 20; }, 5s));
    const auto stopped_at = std::chrono::steady_clock::now();
    control.stop();
    const FileFetchResult result = fetch.get();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(kind_of(result), FailureKind::stopped);
    EXPECT_LT(returned - stopped_at, kTransferStopBound);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace vx
