// vellumix-demo: the program pointed at a catalogue site on loopback, so that
// the whole flow can be tried on a machine with no internet. Its options make
// the site behave like a far one, run the demo by itself, or serve the site
// alone for the command line (see --help).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core/places/xdg_base_folder.h"
#include "demo/auto_run.h"
#include "demo/demo_command_line.h"
#include "demo/demo_places.h"
#include "demo/demo_runs.h"
#include "demo/demo_start.h"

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
    const std::optional<vx::DemoPlaces> places = vx::demo_places(
        vx::environment_text(std::getenv("XDG_DATA_HOME")), vx::home_folder(std::getenv("HOME")));
    if (!places) {
        std::fputs(
            "vellumix-demo: no folder for the demo's tracks: neither XDG_DATA_HOME nor "
            "HOME names an absolute folder\n",
            stderr);
        return 1;
    }
    const vx::DemoSiteOptions options = vx::demo_site_options(line.options);
    if (line.serve) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        return vx::serve_demo_site(options, *places, vx::vellumix_beside(self));
    }
    const std::function<void()> once_running =
        line.auto_picture.empty() ? std::function<void()>() : vx::demo::auto_run(line.auto_picture);
    return vx::run_demo_window(argc, argv, options, *places, once_running);
}
