// vellumix-demo: the program pointed at a catalogue site on loopback, so that
// the whole flow can be tried on a machine with no internet. Its options make
// the site behave like a far one, or the demo run by itself (see --help).

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/application.h"
#include "demo/auto_run.h"
#include "demo/demo_command_line.h"
#include "demo/demo_site.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    const vx::DemoCommandLine line = vx::parse_demo_command_line(arguments);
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
    const std::function<void()> once_running =
        line.auto_picture.empty() ? std::function<void()>() : vx::demo::auto_run(line.auto_picture);
    // The demo site's tracks never mix with a real site's.
    return vx::run_application(argc, argv, site.addresses(), once_running,
                               vx::kDemoCollectionFileName);
}
