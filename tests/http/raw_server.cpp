/*
 * Runs a scripted TCP server on 127.0.0.1. The constructor binds a port the kernel chooses and
 * starts a thread whose run loop accepts connections one at a time. Each connection is wrapped in
 * a RawConnection and handed to the script. RawConnection reads and writes through poll in short
 * steps, so every wait notices the stopping flag that the destructor sets before joining the
 * thread. Each chunk that is read goes through record into its connection's slot of requests_,
 * under the mutex, while the tests read the byte and connection counters as atomics.
 */
#include "tests/http/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vx::test {
namespace {

// Poll slice in milliseconds: each blocking wait here re-checks stopping() after at most this
// long, which bounds how late a stop is noticed.
constexpr int kStepMs = 20;

// Returns true as soon as poll reports the socket ready, and false only when the server starts
// stopping first. Poll also counts a hangup or error as ready, so the recv that follows sees the
// close.
bool wait_readable(int fd, const RawServer& server) {
    while (!server.stopping()) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kStepMs);
        if (ready > 0) {
            return true;
        }
    }
    return false;
}

std::size_t content_length(std::string_view head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    // 17 skips the matched CRLF plus the 15 characters of "content-length:", and strtoull skips
    // the spaces before the digits. For example, "\r\nContent-Length: 42" yields 42.
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

std::string RawConnection::read_some(std::size_t limit) {
    if (!wait_readable(fd_, server_)) {
        return {};
    }
    std::string buffer(limit, '\0');
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got <= 0) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(got));
    // Connections are served one at a time and run() counts each one before its script starts, so
    // connections() - 1 is the zero-based slot of the current connection.
    server_.record(static_cast<std::size_t>(server_.connections() - 1), buffer);
    return buffer;
}

// Reads in two phases: 64 KiB pieces until the blank line that ends the header block appears, then
// only the body bytes Content-Length still owes. A close before the headers end returns the
// partial bytes.
std::string RawConnection::read_request(const std::function<bool()>& slow) {
    std::string request;
    std::size_t head_end = std::string::npos;
    while ((head_end = request.find("\r\n\r\n")) == std::string::npos) {
        const std::string piece = read_some(64 * 1024);
        if (piece.empty()) {
            return request;
        }
        request += piece;
    }
    // The body starts 4 bytes past head_end, after the blank line. For example, head_end 50 and
    // Content-Length 10 give wanted = 50 + 4 + 10 = 64.
    const std::size_t wanted = head_end + 4 + content_length(request.substr(0, head_end + 2));
    while (request.size() < wanted) {
        // Body reads ask for no more than is still owed, so this phase never reads past wanted.
        const std::string piece = read_some(std::min<std::size_t>(wanted - request.size(), 65536));
        if (piece.empty()) {
            break;
        }
        request += piece;
        if (slow && slow()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return request;
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (server_.stopping()) {
            return false;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        if (::poll(&pfd, 1, kStepMs) <= 0) {
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        server_.sent_ += static_cast<std::size_t>(sent);
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void RawConnection::wait_for_close() {
    while (!read_some(4096).empty()) {
    }
}

RawServer::RawServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();  // a test machine without loopback cannot run these tests
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

// Setting stopping_ first makes run() and any RawConnection wait inside a running script return
// within a poll slice, so join cannot hang on a silent peer. The listener is closed only after the
// thread polling it has ended.
RawServer::~RawServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string RawServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawServer::first_request() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string{} : requests_.front();
}

void RawServer::record(std::size_t connection, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (requests_.size() <= connection) {
        requests_.resize(connection + 1);
    }
    requests_[connection] += bytes;
    received_ += bytes.size();
}

void RawServer::run() {
    while (!stopping_) {
        pollfd pfd{listener_, POLLIN, 0};
        if (::poll(&pfd, 1, kStepMs) <= 0) {
            continue;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++connections_;
        RawConnection connection(*this, fd);
        // The script runs on the server thread, so no other connection is accepted until it
        // returns and the socket is closed.
        script_(connection);
        ::close(fd);
    }
}

// Each header line must already end in CRLF, because Content-Length follows directly. For example,
// ("HTTP/1.1 200 OK", "", "late") gives "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate".
std::string http_reply(std::string_view status_line, std::string_view headers,
                       std::string_view body) {
    std::string reply(status_line);
    reply += "\r\n";
    reply += headers;
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    reply += body;
    return reply;
}

RawServer::Script replies_in_turn(std::vector<std::string> replies) {
    return
        [replies = std::move(replies), next = std::size_t{0}](RawConnection& connection) mutable {
            // next advances on every connection, even one closed before any request, so such a
            // connection still uses up its reply. Past the last index, the final reply repeats.
            if (!connection.read_request().empty()) {
                connection.send(replies[std::min(next, replies.size() - 1)]);
            }
            ++next;
        };
}

}  // namespace vx::test
