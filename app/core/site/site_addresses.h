#pragma once

// The three sites the program talks to, kept in one value so that the demo
// and the tests can point the same code at servers on loopback; and the
// catalogue a list page belongs to, which may be any site of the same kind.

#include <optional>
#include <string_view>

#include "text/text.h"

namespace vx {

struct SiteAddresses {
    // Scheme and host of the catalogue site, no trailing separator.
    Text catalogue_base = "http://www.dj-catalogue.example";
    // The media server: scheme, host, port 8588 and the path "/".
    Text media_base = "http://media.dj-catalogue.example:8588/";
    // Scheme and host of the author's site, no trailing separator.
    Text author_base = "http://www.vellumix-author.example";
};

inline Text list_index_address(const SiteAddresses& sites) {
    return sites.catalogue_base + "/DJlist/index.htm";
}
inline Text update_notice_address(const SiteAddresses& sites) {
    return sites.author_base + "/?post=5";
}
inline Text author_home_address(const SiteAddresses& sites) {
    return sites.author_base + "/";
}

// The catalogue site `address` (a list page's) belongs to: its scheme and
// host in lower case, then ":port" unless the port is the scheme's default,
// no trailing separator ("http://www.dj-catalogue.example",
// "http://127.0.0.1:8123"). Empty for an address that cannot be parsed.
Text catalogue_site_of(std::string_view address);

// The track page's address: the catalogue site `site` (as catalogue_site_of
// gives it) followed directly by `link` as the list page gave it. nullopt
// when that address would leave the site: another host (compared without
// regard to letter case) or another port, a user-info part, or an address
// that cannot be parsed. Since the site has no trailing "/", a link must
// start with "/" to stay on it: "play/1.htm" joins to the host "<host>play".
std::optional<Text> track_page_address(const Text& site, const Text& link);

// The media server of the catalogue `site`: `chosen` when the user named
// one; the built-in one for the built-in catalogue; "http://media.D:8588/"
// for a catalogue host "www.D"; none for any other host, which gives no
// guess worth trying.
std::optional<Text> media_base_for(const SiteAddresses& sites, const Text& site,
                                   const std::optional<Text>& chosen);

// Whether `text` may name the media server: an absolute http or https
// address with no user-info, query or fragment, whose path ends in "/".
bool valid_media_base(std::string_view text);

}  // namespace vx
