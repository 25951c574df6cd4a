/*
 * Builds what the demo prints as it starts and the shell line that syncs against its site.
 * demo_start_words warns once for each port that moved, then names the catalogue's list index, the
 * media server and the folders. demo_sync_command quotes every word and adds --media-base only
 * when the media rule, given the catalogue's address alone, would not reach the served media base.
 */
#include "demo/demo_start.h"

#include <optional>
#include <system_error>

namespace vx {
namespace {

// A word the shell takes as it is: quoted unless it holds only characters
// that need no quoting.
std::string shell_word(std::string_view word) {
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@%+=:,./_-";
    // An empty word falls through to quoting, so it becomes '' and the shell still sees one,
    // empty, argument.
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Inside single quotes a quote cannot be escaped, so each one closes the quote, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string port_taken(int asked, int got, std::string_view what, std::string_view follows) {
    return "vellumix-demo: port " + std::to_string(asked) + " is taken; " + std::string(what) +
           " listens on port " + std::to_string(got) + " this time" + std::string(follows) + ".\n";
}

// A port asked for that was not had.
bool moved(int asked, int listening) {
    // Asking for 0 means any free port, so it never counts as moved; asked 8586 but listening on
    // 40123 gives true.
    return asked > 0 && listening != asked;
}

}  // namespace

DemoSiteOptions demo_site_options(DemoSiteOptions options) {
    options.ports = kDemoPorts;
    options.host_name = std::string(kDemoHostName);
    return options;
}

std::string demo_start_words(const SiteAddresses& sites, const DemoPorts& asked,
                             const DemoPorts& listening, const DemoPlaces& places) {
    std::string words;
    if (moved(asked.catalogue, listening.catalogue)) {
        words += port_taken(asked.catalogue, listening.catalogue, "the catalogue",
                            ". A track is known by its address, port included: the \"已下载过\" "
                            "marks of tracks saved from the usual port do not carry over to this "
                            "start, nor this start's to the next one on the usual port");
    }
    if (moved(asked.media, listening.media)) {
        words +=
            port_taken(asked.media, listening.media, "the media server",
                       ", where the media rule does not look: the window is told of it, and a sync "
                       "command line names it with --media-base");
    }
    if (moved(asked.author, listening.author)) {
        words += port_taken(asked.author, listening.author, "the update notice", "");
    }
    words += "vellumix-demo: the catalogue is at " + list_index_address(sites).str() + "\n";
    words += "vellumix-demo: its media server is at " + sites.media_base.str() + "\n";
    words += "vellumix-demo: the tracks go to " + places.tracks.string() +
             "; the demo's list and settings stay in " + places.root.string() + "\n";
    return words;
}

std::string demo_sync_command(const SiteAddresses& sites, const DemoPlaces& places,
                              std::string_view vellumix) {
    const Text list = list_index_address(sites);
    std::string line = "XDG_DATA_HOME=" + shell_word(places.root.string()) +
                       " XDG_CONFIG_HOME=" + shell_word(places.config_home.string()) + " " +
                       shell_word(vellumix) + " sync --folder " +
                       shell_word(places.tracks.string());
    // Empty addresses and no explicit base leave the media rule only the catalogue's site to go
    // by.
    const std::optional<Text> found =
        media_base_for(SiteAddresses{}, catalogue_site_of(list.view()), std::nullopt);
    // A nullopt result also differs from the media base, so the flag is added then too.
    if (found != sites.media_base) {
        line += " --media-base " + shell_word(sites.media_base.view());
    }
    return line + " " + shell_word(list.view());
}

std::string vellumix_beside(const std::filesystem::path& demo_program) {
    // Two parent_path steps climb from demo/vellumix-demo to the build tree's root.
    const std::filesystem::path built =
        demo_program.parent_path().parent_path() / "app" / "window" / "vellumix";
    // The error_code form does not throw; a failed check counts as no built program and falls back
    // to the PATH.
    std::error_code error;
    if (std::filesystem::is_regular_file(built, error)) {
        return built.string();
    }
    return "vellumix";
}

}  // namespace vx
