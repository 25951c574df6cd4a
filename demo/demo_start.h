#pragma once

// What vellumix-demo says as it starts: where its site listens, what a port
// that was taken means, where its tracks go; and the `vellumix sync` command
// line that works against the site, in the demo's own folders.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/core/site/site_addresses.h"
#include "demo/demo_places.h"
#include "demo/demo_site.h"

namespace vx {

// The same ports at every start while they are free, so that the addresses,
// and with them the collection's record of each track, stay the same; the
// media server on the port the media rule expects.
inline constexpr DemoPorts kDemoPorts{.catalogue = 8586, .media = 8588, .author = 8587};
// www.vellumix-demo.localhost and media.vellumix-demo.localhost: the media
// rule finds the media server from the catalogue's address alone.
inline constexpr std::string_view kDemoHostName = "vellumix-demo.localhost";

// `options` with the demo's ports and host names.
DemoSiteOptions demo_site_options(DemoSiteOptions options);

// Lines, each ending in "\n".
std::string demo_start_words(const SiteAddresses& sites, const DemoPorts& asked,
                             const DemoPorts& listening, const DemoPlaces& places);

// One shell line: the demo's data and settings folders in XDG_DATA_HOME and
// XDG_CONFIG_HOME, `vellumix sync` into the demo's track folder, with
// --media-base where the media rule would not find the media server, and
// the list index's address.
std::string demo_sync_command(const SiteAddresses& sites, const DemoPlaces& places,
                              std::string_view vellumix);

// The program beside the demo in a build tree (app/window/vellumix next to
// demo/vellumix-demo); else "vellumix", the one on the PATH.
std::string vellumix_beside(const std::filesystem::path& demo_program);

}  // namespace vx
