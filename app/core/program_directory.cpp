#include "app/core/program_directory.h"

#include <system_error>

namespace vx {

std::filesystem::path program_directory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path(error);
    }
    return exe.parent_path();
}

}  // namespace vx
