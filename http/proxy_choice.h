#pragma once

// Which proxy, if any, the program's requests go through: none (the default,
// even when the environment names one), the environment's as curl reads it,
// or one address of the user's. One function applies the choice to a handle,
// so that every request of the program follows the same rule.

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct ProxyChoice {
    enum class Mode { none, system, address };

    Mode mode = Mode::none;
    // For `address`: "scheme://host:port" with the credentials taken out.
    std::string address = {};
    std::string user_name = {};  // percent-decoded; empty for none
    std::string password = {};

    friend bool operator==(const ProxyChoice&, const ProxyChoice&) = default;
};

// "none", "system" or an address: http://, socks5h:// or socks5:// (bare
// socks:// is taken as socks5h://), a host, an optional port and an optional
// user:password@. nullopt for anything else.
std::optional<ProxyChoice> parse_proxy_choice(std::string_view text);

// The choice as the settings file keeps it: credentials included.
std::string proxy_choice_setting(const ProxyChoice& choice);
// The choice as it may be printed or shown: the user name without the
// password ("http://user@host:3128"); a password never appears.
std::string proxy_choice_shown(const ProxyChoice& choice);

// The environment's proxy variables, as curl reads them.
struct ProxyEnvironment {
    std::string http_proxy = {};   // lower case only, as curl reads it
    std::string https_proxy = {};  // https_proxy, else HTTPS_PROXY
    std::string all_proxy = {};    // all_proxy, else ALL_PROXY
    std::string no_proxy = {};     // no_proxy, else NO_PROXY
};
ProxyEnvironment proxy_environment_now();

// Where one request goes: straight, or through `proxy` ("scheme://host:port").
struct ProxyRoute {
    std::string proxy = {};  // empty: straight to the server
    std::string user_name = {};
    std::string password = {};
    // A plain HTTP proxy that gets the absolute form of the address (not a
    // SOCKS proxy, and not a tunnel for https).
    bool http_proxy() const;
};

// The route of a request for `url` ("http://host..." or "https://host...").
// For `system`, the environment's variable for the address's scheme, unless
// its host is in no_proxy.
ProxyRoute proxy_route(const ProxyChoice& choice, std::string_view url,
                       const ProxyEnvironment& environment);

// Whether a request for `url` under `choice` goes through a proxy, with the
// environment as it is now: a failed connection is then the proxy's.
bool goes_through_proxy(const ProxyChoice& choice, std::string_view url);

// Whether `host` is one of no_proxy's entries, with curl's rules: "*" alone
// covers every host; an entry covers a host that equals it or ends in "."
// and it (a leading dot ignored, letter case too); IPv4 entries may carry a
// /bits mask.
bool host_in_no_proxy(std::string_view host, std::string_view no_proxy);

// Sets the route on `easy`, and only the route: curl reads no proxy variable
// of its own.
void apply_proxy_route(CURL* easy, const ProxyRoute& route);

// The route for `url` under `choice` (the environment read now), applied.
void apply_proxy(CURL* easy, const ProxyChoice& choice, std::string_view url);

}  // namespace vx
