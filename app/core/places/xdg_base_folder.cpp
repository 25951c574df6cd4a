#include "app/core/places/xdg_base_folder.h"

namespace vx {

namespace fs = std::filesystem;

fs::path xdg_base_folder(std::string_view variable_value, std::string_view home,
                         const fs::path& home_fallback) {
    if (fs::path value(variable_value); value.is_absolute()) {
        return value;
    }
    if (fs::path home_dir(home); home_dir.is_absolute()) {
        return home_dir / home_fallback;
    }
    return {};
}

}  // namespace vx
