#include "app/cli/cli_main.h"
#include "app/window/application.h"

int main(int argc, char** argv) {
    // Arguments ask for a run without a window; none (the menu entry's
    // start) open the window.
    if (vx::wants_command_line(argc)) {
        return vx::run_command_line(argc, argv, vx::SiteAddresses{});
    }
    return vx::run_application(argc, argv, vx::SiteAddresses{});
}
