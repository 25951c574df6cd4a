// One window per download folder: two claims in one process stand for two
// starts of the program, the first listening, the second asking it forward.

#include "app/window/desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/event_pump.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::pump_for;

bool pump_until(const std::function<bool()>& done) {
    return testing_support::pump_until(done, 2s);
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    testing::TempFolder runtime_;
    testing::TempFolder folder_;
    testing::TempFolder other_folder_;
};

TEST_F(SingleInstanceTest, ASecondStartInTheSameFolderBringsTheFirstForward) {
    SingleInstance first(runtime_.path(), folder_.path());
    ASSERT_EQ(first.start(), InstanceStart::first);
    int activations = 0;
    first.on_activate([&] { ++activations; });

    const SingleInstance second(runtime_.path(), folder_.path());
    EXPECT_EQ(second.start(), InstanceStart::already_running);
    EXPECT_TRUE(pump_until([&] { return activations == 1; }));

    // The same folder spelt another way is the same folder.
    fs::create_directory_symlink(folder_.path(), other_folder_.path() / "link");
    const SingleInstance third(runtime_.path(), other_folder_.path() / "link" / ".");
    EXPECT_EQ(third.start(), InstanceStart::already_running);
    EXPECT_TRUE(pump_until([&] { return activations == 2; }));
}

TEST_F(SingleInstanceTest, AStartInAnotherFolderStartsNormally) {
    SingleInstance first(runtime_.path(), folder_.path());
    int activations = 0;
    first.on_activate([&] { ++activations; });

    const SingleInstance other(runtime_.path(), other_folder_.path());
    EXPECT_EQ(first.start(), InstanceStart::first);
    EXPECT_EQ(other.start(), InstanceStart::first);
    pump_for(200ms);
    EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledRunDoesNotBlock) {
    // A killed run leaves its socket file with nobody listening on it.
    const fs::path socket = SingleInstance::socket_path(runtime_.path(), folder_.path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(socket));

    SingleInstance start(runtime_.path(), folder_.path());
    EXPECT_EQ(start.start(), InstanceStart::first);
    // The socket made in its place works.
    int activations = 0;
    start.on_activate([&] { ++activations; });
    const SingleInstance later(runtime_.path(), folder_.path());
    EXPECT_EQ(later.start(), InstanceStart::already_running);
    EXPECT_TRUE(pump_until([&] { return activations == 1; }));
}

TEST_F(SingleInstanceTest, TheFolderIsFreeAgainOnceTheFirstEnds) {
    {
        const SingleInstance first(runtime_.path(), folder_.path());
        ASSERT_EQ(first.start(), InstanceStart::first);
    }
    const SingleInstance next(runtime_.path(), folder_.path());
    EXPECT_EQ(next.start(), InstanceStart::first);
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone) {
    const SingleInstance first(runtime_.path(), folder_.path());
    ASSERT_EQ(first.start(), InstanceStart::first);
    struct stat info {};
    ASSERT_EQ(::stat(SingleInstance::socket_path(runtime_.path(), folder_.path()).c_str(), &info),
              0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST_F(SingleInstanceTest, OnlyTheActivateRequestBringsItForward) {
    SingleInstance first(runtime_.path(), folder_.path());
    ASSERT_EQ(first.start(), InstanceStart::first);
    int activations = 0;
    first.on_activate([&] { ++activations; });
    const QString socket =
        QString::fromStdString(SingleInstance::socket_path(runtime_.path(), folder_.path()));

    for (const QByteArray& request : {QByteArray("hello\n"), QByteArray("activate"),
                                      QByteArray(4096, 'a'), QByteArray("activate now\n")}) {
        QLocalSocket client;
        client.connectToServer(socket);
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(request);
        client.waitForBytesWritten(1000);
        pump_for(100ms);
        client.abort();
    }
    pump_for(100ms);
    EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, ARequestBeforeTheWindowExistsIsDropped) {
    SingleInstance first(runtime_.path(), folder_.path());
    ASSERT_EQ(first.start(), InstanceStart::first);
    const SingleInstance early(runtime_.path(), folder_.path());
    EXPECT_EQ(early.start(), InstanceStart::already_running);
    pump_for(100ms);

    int activations = 0;
    first.on_activate([&] { ++activations; });
    pump_for(100ms);
    EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, WithoutAUsableRuntimeFolderEveryStartRuns) {
    const fs::path group_writable = runtime_.path() / "shared";
    fs::create_directory(group_writable);
    fs::permissions(group_writable, fs::perms::owner_all | fs::perms::group_all);
    std::ofstream(runtime_.path() / "file") << "x";

    for (const fs::path& runtime :
         {fs::path(), fs::path("relative/dir"), runtime_.path() / "missing",
          runtime_.path() / "file", group_writable}) {
        const SingleInstance first(runtime, folder_.path());
        const SingleInstance second(runtime, folder_.path());
        EXPECT_EQ(first.start(), InstanceStart::unchecked) << runtime;
        EXPECT_EQ(second.start(), InstanceStart::unchecked) << runtime;
    }
}

TEST_F(SingleInstanceTest, AStuckLockHolderDoesNotHoldAStartForEver) {
    const fs::path lock_path =
        fs::path(SingleInstance::socket_path(runtime_.path(), folder_.path())) += ".lock";
    const int holder = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const auto began = std::chrono::steady_clock::now();
    const SingleInstance start(runtime_.path(), folder_.path());
    EXPECT_EQ(start.start(), InstanceStart::unchecked);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    ::close(holder);
}

// Starts of the program as processes of their own: the probe claims a folder
// and prints how it went.
class SeparateStartsTest : public SingleInstanceTest {
  protected:
    std::unique_ptr<QProcess> start_probe(int stay_ms) {
        auto probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(VX_SINGLE_INSTANCE_PROBE),
                     {QString::fromStdString(runtime_.path().string()),
                      QString::fromStdString(folder_.path().string()), QString::number(stay_ms)});
        return probe;
    }
    static QString first_line(QProcess& probe) {
        probe.waitForReadyRead(5000);
        return QString::fromLatin1(probe.readLine()).trimmed();
    }
};

TEST_F(SeparateStartsTest, ManyStartsLeaveOneFirstAndAskItForward) {
    std::vector<std::unique_ptr<QProcess>> probes;
    for (int i = 0; i < 6; ++i) {
        probes.push_back(start_probe(3000));
    }
    QProcess* first = nullptr;
    int already_running = 0;
    for (const auto& probe : probes) {
        const QString said = first_line(*probe);
        if (said == "first") {
            EXPECT_EQ(first, nullptr) << "two starts listen for one folder";
            first = probe.get();
        } else if (said == "already_running") {
            ++already_running;
        } else {
            ADD_FAILURE() << "a probe said " << said.toStdString();
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(already_running, 5);
    for (const auto& probe : probes) {
        EXPECT_TRUE(probe->waitForFinished(10000));
    }
    EXPECT_EQ(QString::fromLatin1(first->readAll()).trimmed(), QStringLiteral("asked 5"));
}

TEST_F(SeparateStartsTest, AKilledRunDoesNotKeepTheNextFromStarting) {
    const auto killed = start_probe(60000);
    ASSERT_EQ(first_line(*killed), QStringLiteral("first"));
    killed->kill();  // SIGKILL: the socket file stays behind
    ASSERT_TRUE(killed->waitForFinished(5000));
    ASSERT_TRUE(fs::exists(SingleInstance::socket_path(runtime_.path(), folder_.path())));

    const auto next = start_probe(0);
    EXPECT_EQ(first_line(*next), QStringLiteral("first"));
    next->waitForFinished(5000);
}

}  // namespace
}  // namespace vx
