// A second start of the program for a folder that a running start holds: it
// hands the running one the request to come forward and ends before it
// writes the skin or asks for the version. Its own process, since
// run_application makes the one QApplication.

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/window/application.h"
#include "app/window/desktop/single_instance.h"
#include "demo/demo_site.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A start that went on to show its window would never return by itself.
void end_a_start_that_went_on() {
    QTimer::singleShot(20'000, qApp, [] { QCoreApplication::exit(99); });
}
Q_COREAPP_STARTUP_FUNCTION(end_a_start_that_went_on)

// A start while a running start holds `held_folder`: it asks that one
// forward and ends, doing nothing of its own.
void expect_a_second_start(const fs::path& held_folder) {
    const vx::testing::TempFolder runtime_dir;
    const vx::testing::TempFolder data_dir;
    setenv("XDG_RUNTIME_DIR", runtime_dir.path().c_str(), 1);
    setenv("XDG_DATA_HOME", data_dir.path().c_str(), 1);
    const fs::path program_dir = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path skin_file =
        program_dir.parent_path() / (program_dir.filename().string() + "{df6546sd4fwer}.she");
    fs::remove(skin_file);

    // The running start, as the second one meets it: a socket that listens.
    const fs::path socket = vx::SingleInstance::socket_path(runtime_dir.path(), held_folder);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    vx::DemoSite site;
    std::string name = "second_start_test";
    char* argv[] = {name.data(), nullptr};
    EXPECT_EQ(vx::run_application(1, argv, site.addresses()), 0);

    // It asked the running start forward...
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    char request[32] = {};
    const ssize_t got = ::recv(connection, request, sizeof(request) - 1, 0);
    EXPECT_EQ(std::string(request, got > 0 ? static_cast<std::size_t>(got) : 0), "activate\n");
    ::close(connection);
    ::close(listener);

    // ...and did nothing of its own.
    EXPECT_FALSE(fs::exists(skin_file));
    EXPECT_FALSE(fs::exists(data_dir.path() / "vellumix"));
    EXPECT_TRUE(site.requests().empty()) << "the version check ran";
}

TEST(SecondStart, BringsTheRunningStartForwardAndEndsBeforeTheSkinAndTheVersionCheck) {
    const vx::testing::TempFolder config_dir;
    setenv("XDG_CONFIG_HOME", config_dir.path().c_str(), 1);
    expect_a_second_start(fs::read_symlink("/proc/self/exe").parent_path());
}

// With a download folder in the settings, that folder is the one a start holds.
TEST(SecondStart, TheDownloadFolderInTheSettingsIsTheOneHeld) {
    const vx::testing::TempFolder config_dir;
    const vx::testing::TempFolder tracks_dir;
    setenv("XDG_CONFIG_HOME", config_dir.path().c_str(), 1);
    fs::create_directories(config_dir.path() / "vellumix");
    std::ofstream(config_dir.path() / "vellumix" / "vellumix.conf")
        << "[download]\nfolder=" << tracks_dir.path().string() << "\n";
    expect_a_second_start(tracks_dir.path());
}

}  // namespace
