#pragma once

// Where the demo keeps what it makes: a folder of its own, apart from the
// build folder and from the program's own collection, settings and tracks.
// $XDG_DATA_HOME/vellumix-demo (~/.local/share/vellumix-demo) holds the
// demo's data folder as the program sees it (its collection and locks under
// "vellumix"), its settings ("config") and its tracks ("tracks"). Data, not
// cache: the demo's last list and what it saved are meant to outlast a start.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vx {

struct DemoPlaces {
    std::filesystem::path root;         // the demo's $XDG_DATA_HOME
    std::filesystem::path config_home;  // the demo's $XDG_CONFIG_HOME
    std::filesystem::path tracks;       // where its tracks go
};

// From the user's $XDG_DATA_HOME and home folder, by the base-folder rule;
// none when neither gives an absolute folder.
std::optional<DemoPlaces> demo_places(std::string_view xdg_data_home, std::string_view home);

}  // namespace vx
