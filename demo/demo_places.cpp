/*
 * Finds the user's data home by the base-folder rule and places the demo's root, settings and
 * tracks folders under it, giving none when that rule yields an empty path.
 */
#include "demo/demo_places.h"

#include "app/core/places/xdg_base_folder.h"

namespace vx {

std::optional<DemoPlaces> demo_places(std::string_view xdg_data_home, std::string_view home) {
    const std::filesystem::path data_home = xdg_base_folder(xdg_data_home, home, ".local/share");
    if (data_home.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path root = data_home / "vellumix-demo";
    return DemoPlaces{.root = root, .config_home = root / "config", .tracks = root / "tracks"};
}

}  // namespace vx
