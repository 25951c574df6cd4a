/*
 * Derives the addresses fetched from: the catalogue site a list page belongs to, track page
 * addresses joined onto it, and the media server to use. Each parses with crack_url, compares the
 * host without letter case and compares the port. has_user_info rejects authorities holding an
 * '@'.
 */
#include "app/core/site/site_addresses.h"

#include <string>
#include <string_view>

#include "http/url_parts.h"
#include "text/ascii_case.h"

namespace vx {
namespace {

// Whether the address's authority (between "://" and the first "/", "?" or
// "#") holds a user-info part. The address parser skips one silently; a plain
// link has no business adding one in front of a host.
bool has_user_info(std::string_view address) {
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = address.substr(scheme_end + 3);
    return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

constexpr std::string_view kWww = "www.";

}  // namespace

Text catalogue_site_of(std::string_view address) {
    const std::optional<UrlParts> parts = crack_url(address);
    if (!parts) {
        return {};
    }
    std::string site = (parts->secure ? "https://" : "http://") + ascii_lowered(parts->host);
    // The default port is omitted, so sites compare equal however their address wrote the port.
    if (parts->port != (parts->secure ? 443 : 80)) {
        site += ":" + std::to_string(parts->port);
    }
    return Text(site);
}

std::optional<Text> track_page_address(const Text& site, const Text& link) {
    Text joined = site + link;
    const std::optional<UrlParts> base = crack_url(site.view());
    const std::optional<UrlParts> page = crack_url(joined.view());
    // Both addresses are parsed, so a link that rewrites the authority is caught by comparing
    // hosts and ports.
    if (!base || !page || has_user_info(joined.view()) ||
        !equal_ascii_nocase(page->host, base->host) || page->port != base->port) {
        return std::nullopt;
    }
    return joined;
}

std::optional<Text> media_base_for(const SiteAddresses& sites, const Text& site,
                                   const std::optional<Text>& chosen) {
    if (chosen) {
        return chosen;
    }
    // The built-in base goes through catalogue_site_of too, so letter case and port spelling do
    // not defeat the match.
    if (!site.empty() && site == catalogue_site_of(sites.catalogue_base.view())) {
        return sites.media_base;
    }
    const std::optional<UrlParts> parts = crack_url(site.view());
    if (!parts) {
        return std::nullopt;
    }
    const std::string host = ascii_lowered(parts->host);
    if (!host.starts_with(kWww) || host.size() == kWww.size()) {
        return std::nullopt;
    }
    return Text("http://media." + host.substr(kWww.size()) + ":8588/");
}

bool valid_media_base(std::string_view text) {
    const std::optional<UrlParts> parts = crack_url(text);
    // The address must parse and end in '/' as given, with no '?' or '#' in the path and no
    // user-info.
    return parts && text.ends_with('/') && !has_user_info(text) &&
           parts->object_name.starts_with('/') && parts->object_name.ends_with('/') &&
           parts->object_name.find_first_of("?#") == std::string::npos;
}

}  // namespace vx
