/*
 * Runs a real HTTP or SOCKS5 proxy process on a free loopback port for as long as a RealProxy
 * lives, and counts what it forwarded by reading its log. The constructor writes tinyproxy's
 * config file or builds microsocks's arguments. It then calls start, which spawns the process with
 * its output sent into the holder's temp folder and polls the port until it takes a connection. If
 * the spawn fails, or the port never opens, the process is stopped and running() gives false. stop
 * and the destructor send SIGTERM and reap the child, and pid_ at -1 marks that no process is
 * running.
 */
#pragma once

// A real proxy from Debian on loopback, started by the test on a free port
// and ended with the holder: tinyproxy (HTTP) or microsocks (SOCKS5). Both
// log each request or connection, which tells whether a request went through.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace vx::testing {

inline bool accepts_connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class RealProxy {
  public:
    enum class Kind { http, socks5 };

    explicit RealProxy(Kind kind, std::string user = {}, std::string password = {})
        : kind_(kind), user_(std::move(user)), password_(std::move(password)) {
        // The port and log path are set before either branch, since the config, the arguments and
        // address() all read them.
        port_ = free_loopback_port();
        log_ = folder_.path() / "proxy.log";
        std::vector<std::string> arguments;
        if (kind_ == Kind::http) {
            const auto config = folder_.path() / "tinyproxy.conf";
            std::ofstream out(config);
            out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\n"
                << "Allow 127.0.0.1\nLogLevel Connect\nLogFile \"" << log_.string() << "\"\n";
            if (!user_.empty()) {
                // Credentials are only written when a user was given, so an empty user leaves the
                // proxy open.
                out << "BasicAuth " << user_ << " " << password_ << "\n";
            }
            out.close();
            // -d keeps tinyproxy in the foreground, so the spawned pid is the proxy itself and
            // stop can signal and reap it.
            arguments = {"tinyproxy", "-d", "-c", config.string()};
        } else {
            arguments = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
            if (!user_.empty()) {
                arguments.insert(arguments.end(), {"-u", user_, "-P", password_});
            }
        }
        start(arguments);
    }
    ~RealProxy() { stop(); }
    RealProxy(const RealProxy&) = delete;
    RealProxy& operator=(const RealProxy&) = delete;

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }

    // "http://127.0.0.1:port" or "socks5h://127.0.0.1:port", with the
    // credentials when asked.
    std::string address(bool with_credentials = true) const {
        const std::string scheme = kind_ == Kind::http ? "http://" : "socks5h://";
        const std::string credentials =
            with_credentials && !user_.empty() ? user_ + ":" + password_ + "@" : "";
        return scheme + credentials + "127.0.0.1:" + std::to_string(port_);
    }

    // Requests (tinyproxy) or connections (microsocks) it has taken so far.
    int forwarded() const {
        const std::string marker =
            kind_ == Kind::http ? "Request (file descriptor" : "connected to";
        const std::string log = log_text();
        int count = 0;
        // Each match adds one, and the next search starts just past it. A log with two "connected
        // to" lines gives 2.
        for (std::size_t at = log.find(marker); at != std::string::npos;
             at = log.find(marker, at + 1)) {
            ++count;
        }
        return count;
    }
    std::string log_text() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void stop() {
        // This is a no-op when the proxy was never started or is already stopped, so the
        // destructor may follow an explicit stop or a failed start.
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    void start(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            // posix_spawnp takes char*, and `arguments` outlives the spawn, so the pointers stay
            // valid.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // microsocks logs on its standard error; tinyproxy to its log file.
        const std::string out = (folder_.path() / "proxy.out").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
        // For microsocks, standard error goes to the log, so forwarded() reads its connection
        // lines from there.
        posix_spawn_file_actions_addopen(&actions, 2,
                                         (kind_ == Kind::http ? out : log_.string()).c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            // After a failed spawn, pid_ ends up -1, so the wait loop is skipped and running() is
            // false.
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        pid_ = pid;
        // The loop waits at most 500 tries of 10 ms, about five seconds.
        for (int tries = 0; pid_ > 0 && tries < 500; ++tries) {
            if (accepts_connections(port_)) {
                // Ready: its own first log lines are not requests.
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The proxy never listened in time, so it is killed and running() reports false.
        stop();
    }

    Kind kind_;
    std::string user_;
    std::string password_;
    TempFolder folder_;
    std::filesystem::path log_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace vx::testing
