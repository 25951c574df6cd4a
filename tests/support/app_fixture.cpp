/*
 * Backs the application tests with a fixture that gives each test its own temporary program folder
 * and settings folder. start builds a demo site and a main window bound to the site's addresses.
 * Helpers drive the window's widgets by object name and pump Qt events while waiting for workers.
 * Settings are read when start runs, and a later write_settings passes them on to the open window.
 * TearDown frees the window, then the site, then the folders.
 */
#include "tests/support/app_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "text/codepage.h"

namespace vx::testing_support {

void AppTest::SetUp() {
    folder_ = std::make_unique<testing::TempFolder>();
    config_folder_ = std::make_unique<testing::TempFolder>();
    program_dir = folder_->path();
    ASSERT_FALSE(program_dir.empty());
    // Each test starts from no settings file: one transfer at a time.
    setenv("XDG_CONFIG_HOME", config_folder_->path().c_str(), 1);
}

void AppTest::TearDown() {
    // The window first: it stops and joins its workers, which may be waiting
    // on the site.
    window.reset();
    // The folders go last, once nothing that was given program_dir is left.
    site.reset();
    folder_.reset();
    config_folder_.reset();
}

void AppTest::start(DemoSiteOptions options, const std::filesystem::path& collection_file) {
    site = std::make_unique<DemoSite>(options);
    window = std::make_unique<MainWindow>(site->addresses(), program_dir, read_settings(),
                                          collection_file);
}

void AppTest::write_settings(const std::string& content) const {
    const auto folder = config_folder_->path() / "vellumix";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "vellumix.conf", std::ios::binary) << content;
    // An open window keeps the choices it started with: it is told, as its
    // menu would tell it.
    if (window) {
        window->use_settings(read_settings());
    }
}

void AppTest::click(const char* button) {
    // A failed ASSERT here only returns from this helper; the test goes on unless it checks for
    // fatal failures.
    auto* found = window->findChild<QPushButton*>(QString::fromUtf8(button));
    ASSERT_NE(found, nullptr) << button;
    found->click();
}

void AppTest::set_address(const Text& address) {
    auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(kAddressBox));
    ASSERT_NE(box, nullptr);
    // Addresses are held in code page 936 and turned into UTF-8 for the Qt box.
    box->setText(QString::fromStdString(cp936_to_utf8(address)));
}

std::string AppTest::pause_caption() const {
    const auto* found = window->findChild<QPushButton*>(QString::fromUtf8(kPauseButton));
    return found != nullptr ? found->text().toStdString() : std::string();
}

bool AppTest::wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so one already true returns true even with a
    // zero limit. Between checks, Qt events are processed so that signals from workers reach the
    // window.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void AppTest::keep_running(std::chrono::milliseconds span) {
    // The condition is never met, so this pumps events for the whole span.
    wait_for([] { return false; }, span);
}

bool AppTest::wait_ended(const std::shared_ptr<Worker>& worker, std::chrono::milliseconds limit) {
    // A null worker gives false at once, without waiting.
    return worker != nullptr && wait_for([&] { return worker->finished(); }, limit);
}

void AppTest::search_and_resolve(const Text& address) {
    set_address(address);
    click(kSearchButton);
    ASSERT_TRUE(wait_ended(worker_slots().search_thread()));
    ASSERT_TRUE(wait_ended(worker_slots().worker_thread()));
}

std::vector<RecordedRequest> AppTest::requests_to(const std::string& server) const {
    std::vector<RecordedRequest> picked;
    for (const RecordedRequest& request : site->requests()) {
        if (request.server == server) {
            picked.push_back(request);
        }
    }
    return picked;
}

std::set<std::string> AppTest::files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program_dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::set<std::string> AppTest::track_files() const {
    std::set<std::string> names;
    for (const std::string& name : files()) {
        // Names starting with a dot are left out.
        if (!name.starts_with('.')) {
            names.insert(name);
        }
    }
    return names;
}

std::string AppTest::file_content(const std::string& name) const {
    std::ifstream in(program_dir / name, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AppTest::write_file(const std::string& name, const std::string& content) const {
    std::ofstream(program_dir / name, std::ios::binary) << content;
}

}  // namespace vx::testing_support
