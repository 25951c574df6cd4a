#pragma once

// vellumix-demo's command line: the far-network settings of its demo site and
// the automatic run; with no arguments the site is the plain, fast one and
// the window waits for its user. The program itself hands Qt no options.

#include <span>
#include <string>
#include <string_view>

#include "demo/demo_site.h"

namespace vx {

struct DemoCommandLine {
    DemoSiteOptions options;
    std::string auto_picture;  // --auto: run by itself and save the window's picture here
    bool serve = false;        // --serve: the site alone, no window
    bool show_usage = false;
    std::string error;  // empty when the line was understood
};

// `arguments` are the process's, the program's name first. Each option takes
// its value as the next argument or after "=".
DemoCommandLine parse_demo_command_line(std::span<const std::string_view> arguments);

std::string_view demo_usage();

}  // namespace vx
