/*
 * Shows a Download all's end as a freedesktop notification, and its progress on the task bar
 * through the launcher-entry Update signal, over a bus found only where one already runs. The
 * constructor subscribes to ActionInvoked and NotificationClosed and asks for the service's
 * capabilities asynchronously. A summary announced before that answer waits in waiting_summary_
 * and is sent from whichever reply slot runs. Each Notify reply records the service's unique name
 * and the notification id, and a click reaches open_folder_ only when a signal matches both.
 */
#include "app/window/desktop/desktop_notices.h"

#include <sys/stat.h>

#include <QVariant>
#include <QVariantMap>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/window/desktop/desktop_file_name.h"
#include "app/window/qt_text.h"
#include "app/words/translated.h"

namespace vx {
namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kLauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kLauncherPath = QStringLiteral("/com/canonical/unity/launcherentry/vellumix");
const QString kOpenFolderAction = QStringLiteral("open-folder");
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");
const QString kBusConnectionName = QStringLiteral("vellumix-session");

// The launcher signal names the application by its desktop entry's file name, which the task bar
// matches against the installed entry.
QString application_uri() {
    return QStringLiteral("application://") + QString::fromLatin1(kDesktopFileName) +
           QStringLiteral(".desktop");
}

bool is_bus_socket(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

QString session_bus_address(std::string_view address_variable,
                            const std::filesystem::path& runtime_dir) {
    // "autolaunch:" would start a bus of its own.
    if (!address_variable.empty() &&
        address_variable.find("autolaunch:") == std::string_view::npos) {
        return QString::fromStdString(std::string(address_variable));
    }
    // A relative runtime folder is ignored, and its "bus" is taken only when a socket exists
    // there, giving "unix:path=<runtime>/bus".
    if (runtime_dir.is_absolute() && is_bus_socket(runtime_dir / "bus")) {
        return QStringLiteral("unix:path=") +
               QString::fromStdString((runtime_dir / "bus").string());
    }
    return {};
}

QDBusConnection running_session_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    const QString bus = session_bus_address(address != nullptr ? address : "",
                                            runtime_dir != nullptr ? runtime_dir : "");
    if (bus.isEmpty()) {
        return QDBusConnection(kBusConnectionName);  // never connected
    }
    return QDBusConnection::connectToBus(bus, kBusConnectionName);
}

DesktopNotices::DesktopNotices(QDBusConnection bus) : bus_(std::move(bus)) {
    // Without a bus nothing is subscribed or asked; announce and the launcher updates return early
    // anyway.
    if (!bus_.isConnected()) {
        return;
    }
    // Any sender: naming the service here would make Qt look up its owner
    // with a blocking call. The sender is checked against the service's
    // unique name instead.
    bus_.connect(QString(), kNotificationsPath, kNotificationsInterface,
                 QStringLiteral("ActionInvoked"), this,
                 SLOT(action_invoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), kNotificationsPath, kNotificationsInterface,
                 QStringLiteral("NotificationClosed"), this,
                 SLOT(notification_closed(uint, uint, QDBusMessage)));
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsInterface, QStringLiteral("GetCapabilities"));
    // When the call cannot be sent, no reply slot will run, so actions are settled as unavailable
    // at once and announce sends directly.
    if (!bus_.callWithCallback(ask, this, SLOT(capabilities_known(QStringList)),
                               SLOT(capabilities_failed(QDBusError)))) {
        actions_offered_ = false;
    }
}

DesktopNotices::~DesktopNotices() {
    // Only a progress this object put up is cleared, so closing without a run sends nothing.
    if (progress_shown_) {
        clear_progress();
    }
}

void DesktopNotices::on_open_folder(std::function<void()> open_folder) {
    open_folder_ = std::move(open_folder);
}

void DesktopNotices::announce_run_end(const RunCounts& counts) {
    // A count below zero is none.
    const RunCounts shown{std::max(counts.fetched, 0), std::max(counts.unchanged, 0),
                          std::max(counts.failed, 0), std::max(counts.skipped, 0)};
    // Counts {3, 17, 1, 0} sum to 21 and are announced; all zero or all negative sum to 0 and show
    // nothing.
    if (shown.fetched + shown.unchanged + shown.failed + shown.skipped <= 0) {
        return;
    }
    announce(download_summary_text(shown));
}

void DesktopNotices::announce(const Text& summary) {
    if (!bus_.isConnected() || summary.empty()) {
        return;
    }
    // A second summary before the answer replaces the first.
    if (!actions_offered_) {
        waiting_summary_ = summary;  // sent once the service has answered
        return;
    }
    send_notification(summary);
}

void DesktopNotices::capabilities_known(const QStringList& capabilities) {
    actions_offered_ = capabilities.contains(QStringLiteral("actions"));
    if (waiting_summary_) {
        // std::exchange empties waiting_summary_ before sending, so the summary goes out only
        // once.
        send_notification(*std::exchange(waiting_summary_, std::nullopt));
    }
}

void DesktopNotices::capabilities_failed(const QDBusError&) {
    // No service (yet): the notification is still tried, without actions, in
    // case one is started for it.
    actions_offered_ = false;
    if (waiting_summary_) {
        send_notification(*std::exchange(waiting_summary_, std::nullopt));
    }
}

void DesktopNotices::send_notification(const Text& summary) {
    QStringList actions;
    // Actions are key and label pairs: the body click ("default") and the button share one label,
    // and both keys open the folder in action_invoked.
    if (actions_offered_.value_or(false)) {
        const QString open_folder = translated("DesktopNotices", "打开下载文件夹");
        actions << kDefaultAction << open_folder << kOpenFolderAction << open_folder;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopFileName));
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsInterface, QStringLiteral("Notify"));
    // Notify's arguments in order: application name, replaces id 0 for a new notification, icon,
    // summary, empty body, actions, hints, and -1 for the server's own timeout.
    notify << QStringLiteral("Vellumix") << uint{0} << QString::fromLatin1(kDesktopFileName)
           << to_qstring(summary) << QString() << actions << hints << int{-1};
    // A failed Notify leaves no id in shown_, so no click on it is ever acted on.
    bus_.callWithCallback(notify, this, SLOT(notification_shown(uint, QDBusMessage)));
}

void DesktopNotices::notification_shown(uint id, const QDBusMessage& reply) {
    // The reply's sender is the service's unique name, which the signal slots compare against.
    service_owner_ = reply.service();
    shown_.insert(id);
}

void DesktopNotices::action_invoked(uint id, const QString& action_key,
                                    const QDBusMessage& signal) {
    // Signals are taken from any sender, so both the sender and the id must match a notification
    // shown here.
    if (signal.service() != service_owner_ || !shown_.contains(id)) {
        return;
    }
    if ((action_key == kDefaultAction || action_key == kOpenFolderAction) && open_folder_) {
        open_folder_();
    }
}

// Forgetting closed ids keeps shown_ to notifications still open.
void DesktopNotices::notification_closed(uint id, uint, const QDBusMessage& signal) {
    if (signal.service() == service_owner_) {
        shown_.erase(id);
    }
}

void DesktopNotices::show_progress(std::int64_t rows_ended, std::int64_t rows_due) {
    if (rows_due <= 0) {
        clear_progress();
        return;
    }
    // 3 of 4 rows ended gives progress 0.75 and count 1; 7 of 4 is clamped to 4, giving 1.0 and
    // count 0.
    const std::int64_t ended = std::clamp<std::int64_t>(rows_ended, 0, rows_due);
    send_launcher_update(static_cast<double>(ended) / static_cast<double>(rows_due),
                         rows_due - ended, true);
}

void DesktopNotices::clear_progress() {
    send_launcher_update(0.0, 0, false);
}

void DesktopNotices::send_launcher_update(double progress, std::int64_t count, bool visible) {
    if (!bus_.isConnected()) {
        return;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress);
    properties.insert(QStringLiteral("progress-visible"), visible);
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), visible);
    QDBusMessage update =
        QDBusMessage::createSignal(kLauncherPath, kLauncherInterface, QStringLiteral("Update"));
    update << application_uri() << properties;
    bus_.send(update);
    // Set only after sending, so the destructor clears only a progress the task bar was sent.
    progress_shown_ = visible;
}

}  // namespace vx
