#pragma once

// One running window per download folder. The first start listens on a
// per-user local socket named after the folder; a later start for the same
// folder finds it, asks it to come forward and ends. Starts for other folders
// (other copies, tests) use other sockets and never see each other.

#include <QLocalServer>

#include <filesystem>
#include <functional>
#include <memory>

namespace vx {

enum class InstanceStart {
    first,            // this start listens; later ones are sent here
    already_running,  // another start holds the folder and was asked forward
    unchecked,        // no socket could be used: start as if alone
};

// The claim on a download folder, held for the life of the window. Destroying
// it closes the socket and removes its file.
class SingleInstance {
  public:
    // `runtime_dir` is the per-user runtime folder ($XDG_RUNTIME_DIR); empty,
    // relative, not a folder, or one that others could write, and the start is
    // unchecked.
    SingleInstance(const std::filesystem::path& runtime_dir,
                   const std::filesystem::path& download_folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    InstanceStart start() const { return start_; }

    // Called on this thread for each later start that asks for the window.
    // Until it is set, such requests are dropped: there is no window yet.
    void on_activate(std::function<void()> activate);

    // The socket's path for a folder, beside which its lock file lies.
    static std::filesystem::path socket_path(const std::filesystem::path& runtime_dir,
                                             const std::filesystem::path& download_folder);

  private:
    void listen_for_later_starts();

    InstanceStart start_ = InstanceStart::unchecked;
    std::unique_ptr<QLocalServer> server_;
    std::shared_ptr<std::function<void()>> activate_;
};

// $XDG_RUNTIME_DIR, empty when unset.
std::filesystem::path runtime_dir_from_environment();

}  // namespace vx
