// The program's own main, pointed at sites the test names: its first three
// arguments are the catalogue, media and author bases; the rest are the
// program's. With nothing after them, the window opens, as the program's
// does with no arguments.

#include <vector>

#include "app/cli/cli_main.h"
#include "app/window/application.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        return 64;
    }
    vx::SiteAddresses sites;
    sites.catalogue_base = argv[1];
    sites.media_base = argv[2];
    sites.author_base = argv[3];
    std::vector<char*> program{argv[0]};
    program.insert(program.end(), argv + 4, argv + argc);
    program.push_back(nullptr);
    const int program_argc = static_cast<int>(program.size()) - 1;
    if (vx::wants_command_line(program_argc)) {
        return vx::run_command_line(program_argc, program.data(), sites);
    }
    return vx::run_application(program_argc, program.data(), sites);
}
