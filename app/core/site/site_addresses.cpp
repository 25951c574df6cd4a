#include "app/core/site/site_addresses.h"

#include <algorithm>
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

}  // namespace

std::optional<Text> track_page_address(const SiteAddresses& sites, const Text& link) {
    Text joined = sites.catalogue_base + link;
    const std::optional<UrlParts> base = crack_url(sites.catalogue_base.view());
    const std::optional<UrlParts> page = crack_url(joined.view());
    if (!base || !page || has_user_info(joined.view()) ||
        !equal_ascii_nocase(page->host, base->host) || page->port != base->port) {
        return std::nullopt;
    }
    return joined;
}

}  // namespace vx
