#include "tests/demo/http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace vx::test {
namespace {

// Owns one socket descriptor and closes it on destruction. Copying is deleted, so the descriptor
// is closed exactly once.
class Socket {
  public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<RawResponse> http_get(std::string_view address, int timeout_ms,
                                    std::string_view header_lines) {
    constexpr std::string_view kScheme = "http://127.0.0.1:";
    if (address.substr(0, kScheme.size()) != kScheme) {
        return std::nullopt;
    }
    address.remove_prefix(kScheme.size());
    const auto slash = address.find('/');
    // The port is the text before the first slash. Text that is not a number gives 0.
    const int port = std::atoi(std::string(address.substr(0, slash)).c_str());
    // An address with no path asks for "/".
    const std::string target(slash == std::string_view::npos ? "/" : address.substr(slash));

    const Socket socket;
    const int fd = socket.fd();
    if (fd < 0) {
        return std::nullopt;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        return std::nullopt;
    }
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                std::string(header_lines) + "\r\n";
    // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. A send that writes fewer
    // bytes than the request counts as a failure.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return std::nullopt;
    }
    std::string received;
    std::array<char, 65536> buffer{};
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        // The timeout applies to each wait, not to the whole exchange, so a slow but steady body
        // can take longer than timeout_ms in total.
        if (::poll(&waiting, 1, timeout_ms) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        received.append(buffer.data(), static_cast<std::size_t>(n));
    }
    // A reply cut inside the head gives nothing. A body cut short is still returned with what
    // arrived, which is how the tests see halves.
    const auto blank = received.find("\r\n\r\n");
    if (blank == std::string::npos) {
        return std::nullopt;
    }
    RawResponse response;
    // The head keeps its last "\r\n", so searches that look for a line end find one.
    response.head = received.substr(0, blank + 2);
    response.body = received.substr(blank + 4);
    if (response.head.size() > 12) {
        // The status is taken from characters 9 to 11, for example "206" in "HTTP/1.1 206 Partial
        // Content".
        response.status = std::atoi(response.head.substr(9, 3).c_str());
    }
    constexpr std::string_view kLength = "Content-Length: ";
    if (const auto at = response.head.find(kLength); at != std::string::npos) {
        // This is the declared length, which may differ from the size of the body received.
        response.content_length =
            static_cast<std::size_t>(std::atoll(response.head.c_str() + at + kLength.size()));
    }
    return response;
}

}  // namespace vx::test
