// vellumix-demo: the program pointed at a catalogue site on loopback, so that
// the whole flow can be tried on a machine with no internet. Its options make
// the site behave like a far one (see --help).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/application.h"
#include "demo/demo_command_line.h"
#include "demo/demo_site.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    vx::DemoCommandLine line = vx::parse_demo_command_line(arguments);
    if (!line.error.empty()) {
        std::fprintf(stderr, "vellumix-demo: %s\n%s", line.error.c_str(),
                     std::string(vx::demo_usage()).c_str());
        return 2;
    }
    if (line.show_usage) {
        std::fputs(std::string(vx::demo_usage()).c_str(), stdout);
        return 0;
    }
    const vx::DemoSite site(line.options);
    if (!site.serving()) {
        std::fputs("vellumix-demo: the demo site could not start on 127.0.0.1\n", stderr);
        return 1;
    }
    // Qt keeps the argument count and vector for the application's lifetime.
    std::vector<char*> qt_argv;
    for (std::string& argument : line.qt_arguments) {
        qt_argv.push_back(argument.data());
    }
    qt_argv.push_back(nullptr);
    int qt_argc = static_cast<int>(line.qt_arguments.size());
    return vx::run_application(qt_argc, qt_argv.data(), site.addresses());
}
