#include "app/window/desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace vx {
namespace {

namespace fs = std::filesystem;

// The one request a later start sends.
constexpr char kActivateRequest[] = "activate\n";
// A request is a short line; anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kConnectWaitMs = 1000;
// The lock is held for a connect and a listen only; a holder that keeps it
// longer is stuck, and a start does not wait behind it for ever.
constexpr auto kLockWait = std::chrono::seconds(3);

// A runtime folder is usable when it is an absolute folder of this user's
// that no one else can write: a socket found there is then one of ours.
bool usable_runtime_dir(const fs::path& dir) {
    if (dir.empty() || !dir.is_absolute()) {
        return false;
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder as the file system names it, so that two spellings of one
// folder share a socket.
fs::path resolved_folder(const fs::path& folder) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, error), error);
    return error ? folder.lexically_normal() : resolved;
}

// An exclusive flock on the lock file beside the socket, released with the
// holder (and by the kernel when the process dies).
class FolderLock {
  public:
    explicit FolderLock(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ < 0) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        locked_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return locked_; }

  private:
    int fd_ = -1;
    bool locked_ = false;
};

enum class Knock { answered, nobody, unsure };

// Connects to a running start and asks it forward. `nobody` only when no one
// can be listening: no socket file, or one that refuses (left by a killed run).
Knock knock(const QString& socket) {
    QLocalSocket client;
    client.connectToServer(socket);
    if (!client.waitForConnected(kConnectWaitMs)) {
        const auto error = client.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Knock::nobody
                   : Knock::unsure;
    }
    client.write(kActivateRequest);
    client.waitForBytesWritten(kConnectWaitMs);
    client.disconnectFromServer();
    return Knock::answered;
}

// Reads a later start's request once its line is complete; a connection that
// sends more than a request without ending its line is dropped.
void read_request(QLocalSocket& connection, const std::function<void()>& activate) {
    if (!connection.canReadLine()) {
        if (connection.bytesAvailable() > kMaxRequestBytes) {
            connection.abort();
        }
        return;
    }
    const QByteArray line = connection.readLine(kMaxRequestBytes);
    connection.disconnectFromServer();
    if (line == kActivateRequest && activate) {
        activate();
    }
}

}  // namespace

fs::path SingleInstance::socket_path(const fs::path& runtime_dir, const fs::path& download_folder) {
    const QByteArray folder = QByteArray::fromStdString(resolved_folder(download_folder).string());
    const QByteArray hash =
        QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(32);
    return runtime_dir / ("vellumix-" + hash.toStdString());
}

SingleInstance::SingleInstance(const fs::path& runtime_dir, const fs::path& download_folder)
    : activate_(std::make_shared<std::function<void()>>()) {
    if (!usable_runtime_dir(runtime_dir)) {
        return;
    }
    const fs::path socket = socket_path(runtime_dir, download_folder);
    // Two starts at once must not both find nobody and both listen.
    const FolderLock lock(fs::path(socket) += ".lock");
    if (!lock.locked()) {
        return;
    }
    const QString socket_name = QString::fromStdString(socket.string());
    switch (knock(socket_name)) {
        case Knock::answered:
            start_ = InstanceStart::already_running;
            return;
        case Knock::unsure:
            return;
        case Knock::nobody:
            break;
    }
    // A socket file nobody answers on was left by a run that was killed.
    QLocalServer::removeServer(socket_name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_name)) {
        server_.reset();
        return;
    }
    listen_for_later_starts();
    start_ = InstanceStart::first;
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::on_activate(std::function<void()> activate) {
    *activate_ = std::move(activate);
}

void SingleInstance::listen_for_later_starts() {
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, activate = activate_] {
        while (QLocalSocket* connection = server->nextPendingConnection()) {
            QObject::connect(connection, &QLocalSocket::disconnected, connection,
                             &QObject::deleteLater);
            QObject::connect(connection, &QLocalSocket::readyRead, connection,
                             [connection, activate] { read_request(*connection, *activate); });
            // What arrived with the connection may not be announced again.
            read_request(*connection, *activate);
        }
    });
}

fs::path runtime_dir_from_environment() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

}  // namespace vx
