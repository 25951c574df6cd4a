// Peak memory of web_access on a large list page that declares a charset
// whose text grows on its way through the converter. Each page kind runs in a
// process of its own (this program started again with the kind), and the page
// is served from another process, so the figure is the client's alone.
// Goal: a 48 MiB page peaks below 400 MB.
//
// Usage: bench_hostile_page [kind]   kinds: tscii-max tscii-over gbk-upper utf8

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "http/web_access.h"

namespace {

constexpr std::size_t kPageBytes = 48u * 1024 * 1024;
constexpr std::array<std::string_view, 4> kKinds = {"tscii-max", "tscii-over", "gbk-upper", "utf8"};

// The page for `kind`: a meta charset, then filler up to kPageBytes.
//  tscii-max: in TSCII 0x82 is four characters; one in four bytes keeps the
//             text just under the converter's limit, the costliest page it takes.
//  tscii-over: 0x82 throughout, a text past the limit that is left as it came.
//  gbk-upper: code page 936 text under the name "GBK", which goes through the
//             converter too.
//  utf8:      Chinese text in UTF-8.
std::string make_page(std::string_view kind) {
    std::string page = "<html><head><meta charset=\"";
    page += kind.starts_with("tscii") ? "tscii" : kind == "gbk-upper" ? "GBK" : "utf-8";
    page += "\"></head><body>";
    std::string unit;
    if (kind == "tscii-max") {
        unit = "\x82<a>";
    } else if (kind == "tscii-over") {
        unit = "\x82";
    } else if (kind == "gbk-upper") {
        unit = "\xD6\xD0<b>";  // "中"
    } else {
        unit = "\xE4\xB8\xAD<b>";  // "中"
    }
    page.reserve(kPageBytes + unit.size());
    while (page.size() + unit.size() <= kPageBytes) {
        page += unit;
    }
    page.resize(kPageBytes, ' ');
    return page;
}

// Serves one request on `listener` with the page, in this (forked) process.
[[noreturn]] void serve_once(int listener, std::string_view kind) {
    const std::string page = make_page(kind);
    const int connection = ::accept(listener, nullptr, nullptr);
    std::string request;
    std::array<char, 4096> buffer{};
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(connection, buffer.data(), buffer.size());
        if (got <= 0) {
            ::_exit(1);
        }
        request.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string reply = head + page;
    for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t wrote = ::write(connection, reply.data() + sent, reply.size() - sent);
        if (wrote <= 0) {
            ::_exit(1);
        }
        sent += static_cast<std::size_t>(wrote);
    }
    ::close(connection);
    ::_exit(0);
}

int measure(std::string_view kind) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0) {
        serve_once(listener, kind);
    }
    ::close(listener);

    const auto started = std::chrono::steady_clock::now();
    vx::WebAccessParams params;
    const vx::Text text = vx::web_access(
        vx::Text("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/list.htm"),
        params);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    int status = 0;
    ::waitpid(server, &status, 0);

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%-10s peak resident size %6.1f MB; body %zu bytes, text %zu bytes, %.2f s "
        "(goal < 400 MB)\n",
        std::string(kind).c_str(), static_cast<double>(usage.ru_maxrss) / 1024.0,
        params.response_bytes.size(), text.size(), took.count());
    return params.response_bytes.size() == kPageBytes ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        return measure(argv[1]);
    }
    // Each kind in a fresh process, so that no peak carries over.
    int failures = 0;
    for (const std::string_view kind : kKinds) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string name(kind);
            ::execl("/proc/self/exe", argv[0], name.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        failures += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
