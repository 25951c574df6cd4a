// The run's notification and the task bar's progress, checked on a private
// session bus (the suite runs under dbus-run-session): a second connection
// plays the desktop, with a notification service that records each call and
// a listener for the launcher signal.

#include "app/window/desktop/desktop_notices.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"
#include "tests/support/app_fixture.h"
#include "tests/support/event_pump.h"
#include "tests/support/temp_folder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using testing_support::pump_for;

bool pump_until(const std::function<bool()>& done) {
    return testing_support::pump_until(done, 5s);
}

struct Notification {
    QString app_name;
    QString app_icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

}  // namespace

// A notification service as a desktop runs it, recording what it is asked.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    explicit FakeNotificationService(QStringList capabilities)
        : capabilities_(std::move(capabilities)) {}

    std::vector<Notification> shown;
    uint next_id = 7;

  public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities_; }
    Q_SCRIPTABLE uint Notify(const QString& app_name, uint /*replaces_id*/, const QString& app_icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints,
                             int /*expire_timeout*/) {
        shown.push_back({app_name, app_icon, summary, body, actions, hints});
        return next_id++;
    }

  private:
    QStringList capabilities_;
};

// Records every launcher-entry signal on the bus.
class LauncherListener : public QObject {
    Q_OBJECT

  public:
    struct Update {
        QString app_uri;
        QVariantMap properties;
    };
    std::vector<Update> updates;

  public slots:
    void update(const QString& app_uri, const QVariantMap& properties) {
        updates.push_back({app_uri, properties});
    }
};

namespace {

// The desktop's side of the bus: a listener for the launcher signal and, once
// asked for, a notification service.
class FakeDesktop {
  public:
    FakeDesktop() {
        listening =
            bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                        QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap)));
    }
    ~FakeDesktop() {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // Starts the notification service offering `capabilities`.
    void run_service(QStringList capabilities) {
        service = std::make_unique<FakeNotificationService>(std::move(capabilities));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                       service.get(), QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void emit_action(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus.send(signal);
    }

    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    LauncherListener listener;
    std::unique_ptr<FakeNotificationService> service;
    bool listening = false;
};

class DesktopNoticesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_bus_.isConnected()) << "run this suite under dbus-run-session";
        ASSERT_TRUE(desktop_.bus.isConnected());
        ASSERT_TRUE(desktop_.listening);
    }

    QDBusConnection program_bus_ = running_session_bus();
    FakeDesktop desktop_;
    LauncherListener& listener_ = desktop_.listener;
    std::unique_ptr<FakeNotificationService>& service_ = desktop_.service;
};

TEST_F(DesktopNoticesTest, TheRunsEndIsAnnouncedAndItsActionOpensTheFolder) {
    desktop_.run_service({QStringLiteral("body"), QStringLiteral("actions")});
    DesktopNotices notices(program_bus_);
    int opened = 0;
    notices.on_open_folder([&] { ++opened; });

    notices.announce_run_end({.fetched = 35, .failed = 1});
    ASSERT_TRUE(pump_until([&] { return service_->shown.size() == 1; }));
    const Notification& shown = service_->shown.front();
    EXPECT_EQ(shown.summary,
              QString::fromUtf8("全部下载完成：35 首新下载，0 首已是最新，1 首失败"));
    EXPECT_EQ(shown.app_icon, QStringLiteral("vellumix"));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("vellumix"));
    EXPECT_EQ(shown.actions, (QStringList{"default", QString::fromUtf8("打开下载文件夹"),
                                          "open-folder", QString::fromUtf8("打开下载文件夹")}));

    // The id comes back asynchronously; give the reply time to arrive.
    pump_for(100ms);
    desktop_.emit_action(99, QStringLiteral("default"));  // not ours
    desktop_.emit_action(7, QStringLiteral("something-else"));
    pump_for(200ms);
    EXPECT_EQ(opened, 0);
    desktop_.emit_action(7, QStringLiteral("default"));
    EXPECT_TRUE(pump_until([&] { return opened == 1; }));
    desktop_.emit_action(7, QStringLiteral("open-folder"));
    EXPECT_TRUE(pump_until([&] { return opened == 2; }));
}

TEST_F(DesktopNoticesTest, AnotherSenderCannotOpenTheFolder) {
    desktop_.run_service({QStringLiteral("actions")});
    DesktopNotices notices(program_bus_);
    int opened = 0;
    notices.on_open_folder([&] { ++opened; });
    notices.announce_run_end({.fetched = 1});
    ASSERT_TRUE(pump_until([&] { return service_->shown.size() == 1; }));
    pump_for(100ms);

    QDBusConnection stranger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << uint{7} << QStringLiteral("default");
    stranger.send(signal);
    pump_for(200ms);
    EXPECT_EQ(opened, 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

TEST_F(DesktopNoticesTest, WithoutActionsTheNotificationHasNone) {
    desktop_.run_service({QStringLiteral("body")});
    DesktopNotices notices(program_bus_);
    notices.announce_run_end({.failed = 2});
    ASSERT_TRUE(pump_until([&] { return service_->shown.size() == 1; }));
    EXPECT_EQ(service_->shown.front().summary,
              QString::fromUtf8("全部下载完成：0 首新下载，0 首已是最新，2 首失败"));
    EXPECT_TRUE(service_->shown.front().actions.isEmpty());
}

TEST_F(DesktopNoticesTest, ARunWithNothingDoneIsNotAnnounced) {
    desktop_.run_service({QStringLiteral("actions")});
    DesktopNotices notices(program_bus_);
    notices.announce_run_end({});
    notices.announce_run_end({.fetched = -3});
    pump_for(300ms);
    EXPECT_TRUE(service_->shown.empty());

    // A count below zero is none.
    notices.announce_run_end({.fetched = 4, .unchanged = 2, .failed = -1, .skipped = 5});
    ASSERT_TRUE(pump_until([&] { return service_->shown.size() == 1; }));
    EXPECT_EQ(service_->shown.front().summary,
              QString::fromUtf8("全部下载完成：4 首新下载，2 首已是最新，0 首失败，5 首已下载过"));
}

TEST_F(DesktopNoticesTest, WithoutANotificationServiceNothingFails) {
    DesktopNotices notices(program_bus_);
    notices.announce_run_end({.fetched = 3});
    notices.show_progress(1, 3);
    EXPECT_TRUE(pump_until([&] { return listener_.updates.size() == 1; }));
    pump_for(200ms);
}

TEST_F(DesktopNoticesTest, TheTaskBarShowsTheShareEndedAndTheRowsLeft) {
    DesktopNotices notices(program_bus_);
    notices.show_progress(3, 4);
    notices.show_progress(9, 4);  // more ended than due: full, none left
    notices.clear_progress();
    ASSERT_TRUE(pump_until([&] { return listener_.updates.size() == 3; }));

    for (const auto& update : listener_.updates) {
        EXPECT_EQ(update.app_uri, QStringLiteral("application://vellumix.desktop"));
    }
    const QVariantMap& running = listener_.updates[0].properties;
    EXPECT_DOUBLE_EQ(running.value("progress").toDouble(), 0.75);
    EXPECT_EQ(running.value("count").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(running.value("count").toLongLong(), 1);
    EXPECT_TRUE(running.value("progress-visible").toBool());
    EXPECT_TRUE(running.value("count-visible").toBool());

    EXPECT_DOUBLE_EQ(listener_.updates[1].properties.value("progress").toDouble(), 1.0);
    EXPECT_EQ(listener_.updates[1].properties.value("count").toLongLong(), 0);

    const QVariantMap& cleared = listener_.updates[2].properties;
    EXPECT_FALSE(cleared.value("progress-visible").toBool());
    EXPECT_FALSE(cleared.value("count-visible").toBool());
}

TEST_F(DesktopNoticesTest, AProgressStillShownGoesWithTheWindow) {
    {
        DesktopNotices notices(program_bus_);
        notices.show_progress(1, 2);
    }
    ASSERT_TRUE(pump_until([&] { return listener_.updates.size() == 2; }));
    EXPECT_FALSE(listener_.updates[1].properties.value("progress-visible").toBool());

    {
        DesktopNotices cleared(program_bus_);
        cleared.show_progress(2, 2);
        cleared.clear_progress();
    }
    pump_for(200ms);
    EXPECT_EQ(listener_.updates.size(), 4u) << "a cleared progress is not cleared again";
}

using namespace control_names;

// The real Download all, told to the desktop by the window.
class WindowNoticesTest : public testing_support::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(desktop_.bus.isConnected()) << "run this suite under dbus-run-session";
        ASSERT_TRUE(desktop_.listening);
    }
    // The media server's path for a row's MP3 address.
    std::string media_path(int row) {
        const std::string address = tracks().cell(row, kMp3AddressColumn).str();
        return address.substr(address.find('/', address.find("//") + 2));
    }
    const std::vector<LauncherListener::Update>& updates() { return desktop_.listener.updates; }

    FakeDesktop desktop_;
};

TEST_F(WindowNoticesTest, DownloadAllShowsItsProgressAndAnnouncesItsEnd) {
    desktop_.run_service({QStringLiteral("actions")});
    // A round trip on every answer, so that the run lasts many of the
    // window's looks at it and the task bar sees it on its way.
    DemoSiteOptions options;
    options.round_trip = 10ms;
    start(options);
    std::vector<QUrl> opened;
    window->set_url_opener([&](const QUrl& url) { opened.push_back(url); });
    search_and_resolve(list_index_address(site->addresses()));
    ASSERT_EQ(tracks().row_count(), 36);
    site->set_fault(media_path(4), Fault::not_found);

    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    ASSERT_TRUE(wait_for([&] { return desktop_.service->shown.size() == 1; }));
    EXPECT_EQ(desktop_.service->shown.front().summary,
              QString::fromUtf8("全部下载完成：35 首新下载，0 首已是最新，1 首失败"));

    // The task bar followed the run: each update the share ended and the rows
    // left of 36, and the last one took the progress away.
    ASSERT_TRUE(wait_for([&] {
        return !updates().empty() &&
               !updates().back().properties.value("progress-visible").toBool();
    }));
    ASSERT_GE(updates().size(), 2u);
    double last_progress = 0.0;
    for (std::size_t i = 0; i + 1 < updates().size(); ++i) {
        const QVariantMap& shown = updates()[i].properties;
        EXPECT_TRUE(shown.value("progress-visible").toBool()) << i;
        const double progress = shown.value("progress").toDouble();
        EXPECT_GE(progress, last_progress) << i;
        EXPECT_EQ(shown.value("count").toLongLong(), std::llround(36 * (1.0 - progress))) << i;
        last_progress = progress;
    }

    // Clicking the notification opens the folder the tracks are in.
    keep_running(100ms);  // the notification's id has come back
    desktop_.emit_action(7, QStringLiteral("default"));
    ASSERT_TRUE(wait_for([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), program_dir.string());

    // A second run has only the failed row to do: one more notification. A
    // third, with nothing due, shows nothing at all.
    site->set_fault(media_path(4), Fault::none);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    ASSERT_TRUE(wait_for([&] { return desktop_.service->shown.size() == 2; }));
    EXPECT_EQ(desktop_.service->shown.back().summary,
              QString::fromUtf8("全部下载完成：1 首新下载，0 首已是最新，0 首失败"));
    keep_running(100ms);
    const std::size_t updates_before = updates().size();
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    keep_running(300ms);
    EXPECT_EQ(desktop_.service->shown.size(), 2u);
    EXPECT_EQ(updates().size(), updates_before);
}

TEST_F(WindowNoticesTest, StopAndCloseTakeTheProgressAwayAndAnnounceNothing) {
    desktop_.run_service({QStringLiteral("actions")});
    start();
    search_and_resolve(list_index_address(site->addresses()));
    site->set_delay(30ms);
    click(kDownloadAllButton);
    ASSERT_TRUE(wait_for([&] {
        return !updates().empty() && updates().back().properties.value("progress-visible").toBool();
    }));
    click(kStopButton);
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
    ASSERT_TRUE(
        wait_for([&] { return !updates().back().properties.value("progress-visible").toBool(); }));

    click(kDownloadAllButton);
    ASSERT_TRUE(
        wait_for([&] { return updates().back().properties.value("progress-visible").toBool(); }));
    window->close();
    ASSERT_TRUE(
        wait_for([&] { return !updates().back().properties.value("progress-visible").toBool(); }));
    site->set_delay(0ms);
    keep_running(200ms);
    EXPECT_TRUE(desktop_.service->shown.empty());
}

TEST(DesktopNoticesNoBus, ADisconnectedBusDoesNothing) {
    DesktopNotices notices(QDBusConnection(QStringLiteral("never-connected")));
    notices.announce_run_end({.fetched = 1, .failed = 1});
    notices.show_progress(1, 2);
    notices.clear_progress();
    pump_for(50ms);
}

TEST(SessionBusAddress, OnlyABusThatRunsIsUsed) {
    const testing::TempFolder runtime;
    const testing::TempFolder empty_runtime;
    // A bus socket in the runtime folder, as systemd's user session makes it.
    const std::filesystem::path socket = runtime.path() / "bus";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    const QString from_runtime = QStringLiteral("unix:path=") + QString::fromStdString(socket);
    const struct {
        std::string_view variable;
        std::filesystem::path runtime_dir;
        QString expected;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", empty_runtime.path(), "unix:path=/run/user/1000/bus"},
        {"", runtime.path(), from_runtime},
        {"autolaunch:", runtime.path(), from_runtime},
        {"autolaunch:", empty_runtime.path(), ""},
        {"", empty_runtime.path(), ""},
        {"", "", ""},
        {"", "relative", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_bus_address(c.variable, c.runtime_dir), c.expected)
            << c.variable << " " << c.runtime_dir;
    }
}

// A search that finds new tracks says so, but only to a user who is not
// looking at the window.
TEST_F(WindowNoticesTest, NewTracksAreAnnouncedOnlyWhileTheWindowIsNotActive) {
    desktop_.run_service({QStringLiteral("actions")});
    testing::TempFolder data;
    start(DemoSiteOptions{.tracks_per_page = 12}, data.path() / "collection.sqlite3");
    // Each list was visited before, when it held its first 9 tracks.
    {
        OpenedCollection opened = open_collection_file(data.path() / "collection.sqlite3", 0);
        ASSERT_TRUE(opened.db);
        CollectionStore store(std::move(opened.db));
        for (const int kind : {1, 5}) {
            std::vector<SeenTrack> seen;
            for (int index = 0; index < 9; ++index) {
                seen.push_back({track_identity(site->addresses().catalogue_base.view(),
                                               site->tracks(kind)[index].link.view()),
                                "name"});
            }
            ASSERT_TRUE(store.record_visit(site->list_page_address(kind).view(), seen, 1));
        }
    }
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(wait_for([&] { return window->isActiveWindow(); }));
    search_and_resolve(site->list_page_address(5));
    window->collection()->flush();
    keep_running(300ms);
    EXPECT_TRUE(desktop_.service->shown.empty());

    window->hide();
    ASSERT_TRUE(wait_for([&] { return !window->isActiveWindow(); }));
    search_and_resolve(site->list_page_address(1));
    window->collection()->flush();
    ASSERT_TRUE(wait_for([&] { return desktop_.service->shown.size() == 1; }));
    EXPECT_EQ(desktop_.service->shown.front().summary,
              QString::fromUtf8("找到 12 首，其中 3 首是新的"));
}

}  // namespace
}  // namespace vx

#include "desktop_notices_test.moc"
