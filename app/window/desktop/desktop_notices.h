#pragma once

// What the desktop shows of a Download all beside the window: a notification
// with the run's counts when it ends, and the overall progress on the task
// bar entry while it runs (the launcher-entry signal that KDE's task manager
// and the common docks read). Every call is asynchronous; without a session
// bus, or without a notification service on it, nothing shows and nothing fails.

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "app/words/collection_words.h"
#include "text/text.h"

namespace vx {

// The session bus's address as the environment gives it: the address in
// DBUS_SESSION_BUS_ADDRESS, else the bus socket in the runtime folder; empty
// where neither names a bus that runs, so that nothing starts one.
QString session_bus_address(std::string_view address_variable,
                            const std::filesystem::path& runtime_dir);

// The session bus, connected only where one already runs; not connected
// otherwise.
QDBusConnection running_session_bus();

class DesktopNotices : public QObject {
    Q_OBJECT

  public:
    explicit DesktopNotices(QDBusConnection bus);
    // A progress still shown goes with the window.
    ~DesktopNotices() override;
    DesktopNotices(const DesktopNotices&) = delete;
    DesktopNotices& operator=(const DesktopNotices&) = delete;

    // Called on this thread when the user clicks the notification (where the
    // notification service offers actions).
    void on_open_folder(std::function<void()> open_folder);

    // The end of a Download all run (not a stopped one): "全部下载完成：3 首新
    // 下载，17 首已是最新，1 首失败". A run with nothing done shows nothing.
    void announce_run_end(const RunCounts& counts);
    // Any other news, clicked like the run's end: it opens the folder.
    void announce(const Text& summary);

    // `rows_ended` of the run's `rows_due` rows have ended: the share as the
    // progress and the rest as the count. No rows due clears it.
    void show_progress(std::int64_t rows_ended, std::int64_t rows_due);
    // Takes the progress off the task bar: at the end, on Stop and on close.
    void clear_progress();

  private slots:
    void capabilities_known(const QStringList& capabilities);
    void capabilities_failed(const QDBusError& error);
    void notification_shown(uint id, const QDBusMessage& reply);
    void action_invoked(uint id, const QString& action_key, const QDBusMessage& signal);
    void notification_closed(uint id, uint reason, const QDBusMessage& signal);

  private:
    void send_notification(const Text& summary);
    void send_launcher_update(double progress, std::int64_t count, bool visible);

    QDBusConnection bus_;
    // Whether the service offers actions; unknown until it has answered.
    std::optional<bool> actions_offered_;
    // A summary that came before that answer.
    std::optional<Text> waiting_summary_;
    // The service's unique name, and the notifications it shows for us.
    QString service_owner_;
    std::set<uint> shown_;
    std::function<void()> open_folder_;
    bool progress_shown_ = false;
};

}  // namespace vx
