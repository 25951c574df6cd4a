#pragma once

// vellumix-demo's command line: the far-network settings of its demo site.
// Anything else is left for Qt, which has options of its own (-platform and
// the like); with no arguments the site is the plain, fast one.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_site.h"

namespace vx {

struct DemoCommandLine {
    DemoSiteOptions options;
    std::vector<std::string> qt_arguments;  // the program's name first
    bool show_usage = false;
    std::string error;  // empty when the line was understood
};

// `arguments` are the process's, the program's name first. Each option takes
// its value as the next argument or after "=".
DemoCommandLine parse_demo_command_line(std::span<const std::string_view> arguments);

std::string_view demo_usage();

}  // namespace vx
