#include "http/proxy_choice.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "http/url_parts.h"
#include "text/percent_escape.h"

namespace vx {
namespace {

constexpr std::string_view kNone = "none";
constexpr std::string_view kSystem = "system";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The characters a URL's user information may hold as they are.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A bracketed host may hold only hex digits, colons and dots between its brackets, as "[::1]"
// does; a name may hold only letters, digits, '-', '.' and '_'.
bool valid_host(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    if (host.front() == '[') {
        return host.size() > 2 && host.back() == ']' &&
               std::all_of(host.begin() + 1, host.end() - 1,
                           [](char c) { return hex_value(c) >= 0 || c == ':' || c == '.'; });
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

// All of the text must be the digits of a number from 1 to 65535: "8080" passes, while "0",
// "70000" and "80x" do not.
std::optional<int> port_number(std::string_view digits) {
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// The scheme curl is to be given for a proxy scheme as written, in lower
// case. A bare socks:// would be SOCKS4 to curl, which resolves names on this
// machine: it means a proxy that resolves them.
std::string curl_proxy_scheme(std::string_view written) {
    return same_ignoring_case(written, "socks") ? "socks5h" : lowered(written);
}

// The proxy scheme curl is to use for the one the user chose; nullopt for
// one the program does not offer.
std::optional<std::string> proxy_scheme(std::string_view written) {
    // For example, "SOCKS" gives "socks5h" and "HTTP" gives "http", while "https" or "socks4" give
    // nullopt.
    std::string scheme = curl_proxy_scheme(written);
    if (scheme == "http" || scheme == "socks5h" || scheme == "socks5") {
        return scheme;
    }
    return std::nullopt;
}

std::string_view getenv_view(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The lower-case variable wins; an unset or empty one falls back to the upper-case name.
// proxy_environment_now reads http_proxy only in lower case.
std::string first_set(const char* lower_name, const char* upper_name) {
    const std::string_view value = getenv_view(lower_name);
    return std::string(!value.empty() ? value : getenv_view(upper_name));
}

// inet_pton needs a NUL-ended string, hence the copy; the result is in host byte order, so masks
// apply to it directly.
std::optional<std::uint32_t> ipv4(std::string_view text) {
    const std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return ntohl(address.s_addr);
}

std::string_view without_brackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool entry_covers(std::string_view host, std::string_view entry) {
    if (!entry.empty() && entry.front() == '.') {
        entry.remove_prefix(1);
    }
    if (!entry.empty() && entry.back() == '.') {
        entry.remove_suffix(1);
    }
    if (entry.empty()) {
        return false;
    }
    if (const auto address = ipv4(host)) {
        const std::size_t slash = entry.find('/');
        const auto network = ipv4(entry.substr(0, slash));
        if (!network) {
            return false;
        }
        int bits = 32;
        if (slash != std::string_view::npos) {
            const std::string_view digits = entry.substr(slash + 1);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), bits);
            if (error != std::errc() || end != digits.data() + digits.size() || bits < 0 ||
                bits > 32) {
                return false;
            }
        }
        // A width of 0 is handled apart because shifting a 32-bit value by 32 is undefined; it
        // gives a mask that matches every address.
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (*address & mask) == (*network & mask);
    }
    entry = without_brackets(entry);
    if (same_ignoring_case(host, entry)) {
        return true;
    }
    return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
           same_ignoring_case(host.substr(host.size() - entry.size()), entry);
}

}  // namespace

std::optional<ProxyChoice> parse_proxy_choice(std::string_view text) {
    if (same_ignoring_case(text, kNone)) {
        return ProxyChoice{};
    }
    if (same_ignoring_case(text, kSystem)) {
        return ProxyChoice{.mode = ProxyChoice::Mode::system};
    }
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const auto scheme = proxy_scheme(text.substr(0, separator));
    std::string_view rest = text.substr(separator + 3);
    // One trailing slash is allowed; any other path, a query or a fragment refuses the text.
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    if (!scheme || rest.find_first_of("/?#") != std::string_view::npos) {
        return std::nullopt;
    }
    ProxyChoice choice{.mode = ProxyChoice::Mode::address};
    // The last '@' ends the user information and the first ':' in it ends the user name, so a raw
    // ':' can stand only in the password. An absent password is empty, and an empty user name
    // refuses the text.
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user_info = rest.substr(0, at);
        const std::size_t colon = user_info.find(':');
        const auto user = percent_decoded(user_info.substr(0, colon));
        const auto password = percent_decoded(
            colon == std::string_view::npos ? std::string_view() : user_info.substr(colon + 1));
        if (!user || !password || user->empty()) {
            return std::nullopt;
        }
        choice.user_name = *user;
        choice.password = *password;
        rest = rest.substr(at + 1);
    }
    // The last ':' must come after any ']', or it lies inside a bracketed IPv6 host: "[::1]:3128"
    // passes, while "[::1]" is refused.
    const std::size_t port_colon = rest.rfind(':');
    if (port_colon == std::string_view::npos ||
        rest.find(']', port_colon) != std::string_view::npos) {
        return std::nullopt;  // the port is not optional: curl's default is no one's
    }
    const std::string_view host = rest.substr(0, port_colon);
    const auto port = port_number(rest.substr(port_colon + 1));
    if (!valid_host(host) || !port) {
        return std::nullopt;
    }
    // Kept in one form, with scheme and host in lower case and the port as a plain number, so
    // "0080" is written as 80.
    choice.address = *scheme + "://" + lowered(host) + ":" + std::to_string(*port);
    return choice;
}

// "none" and "system" come back as those words. An address with a user gets its user name and
// password escaped, so that ':', '@' and '/' in them cannot be read as the address's own
// separators.
std::string proxy_choice_setting(const ProxyChoice& choice) {
    switch (choice.mode) {
        case ProxyChoice::Mode::none:
            return std::string(kNone);
        case ProxyChoice::Mode::system:
            return std::string(kSystem);
        case ProxyChoice::Mode::address:
            break;
    }
    if (choice.user_name.empty()) {
        return choice.address;
    }
    const std::size_t host = choice.address.find("://") + 3;
    return choice.address.substr(0, host) + percent_encoded(choice.user_name, unreserved) + ":" +
           percent_encoded(choice.password, unreserved) + "@" + choice.address.substr(host);
}

std::string proxy_choice_shown(const ProxyChoice& choice) {
    // Like the setting, but the password and its ':' are left out.
    if (choice.mode != ProxyChoice::Mode::address || choice.user_name.empty()) {
        return proxy_choice_setting(choice);
    }
    const std::size_t host = choice.address.find("://") + 3;
    return choice.address.substr(0, host) + percent_encoded(choice.user_name, unreserved) + "@" +
           choice.address.substr(host);
}

ProxyEnvironment proxy_environment_now() {
    return {.http_proxy = std::string(getenv_view("http_proxy")),
            .https_proxy = first_set("https_proxy", "HTTPS_PROXY"),
            .all_proxy = first_set("all_proxy", "ALL_PROXY"),
            .no_proxy = first_set("no_proxy", "NO_PROXY")};
}

bool ProxyRoute::http_proxy() const {
    return proxy.starts_with("http://") || proxy.starts_with("https://");
}

bool host_in_no_proxy(std::string_view host, std::string_view no_proxy) {
    // One trailing dot and the host's brackets are removed before the entries are compared.
    const std::string_view trimmed_host =
        host.ends_with('.') ? host.substr(0, host.size() - 1) : host;
    const std::string_view bare_host = without_brackets(trimmed_host);
    std::size_t start = 0;
    std::vector<std::string_view> entries;
    // Commas, spaces and tabs all separate entries, and empty pieces are skipped: "a, b" gives "a"
    // and "b".
    while (start <= no_proxy.size()) {
        const std::size_t end = std::min(no_proxy.find_first_of(", \t", start), no_proxy.size());
        if (end > start) {
            entries.push_back(no_proxy.substr(start, end - start));
        }
        start = end + 1;
    }
    // Only a list that is a lone '*' exempts every host.
    if (entries.size() == 1 && entries.front() == "*") {
        return true;
    }
    return std::any_of(entries.begin(), entries.end(),
                       [&](std::string_view entry) { return entry_covers(bare_host, entry); });
}

ProxyRoute proxy_route(const ProxyChoice& choice, std::string_view url,
                       const ProxyEnvironment& environment) {
    switch (choice.mode) {
        case ProxyChoice::Mode::none:
            return {};
        case ProxyChoice::Mode::address:
            return {choice.address, choice.user_name, choice.password};
        case ProxyChoice::Mode::system:
            break;
    }
    const auto parts = crack_url(url);
    // An address that does not parse, or whose host no_proxy covers, goes direct.
    if (!parts || host_in_no_proxy(parts->host, environment.no_proxy)) {
        return {};
    }
    // https addresses use https_proxy and others use http_proxy. When that one is empty all_proxy
    // is tried, and when that is empty too the transfer goes direct.
    std::string proxy = parts->secure ? environment.https_proxy : environment.http_proxy;
    if (proxy.empty()) {
        proxy = environment.all_proxy;
    }
    if (proxy.empty()) {
        return {};
    }
    // A proxy written without a scheme is an HTTP proxy, to curl as here.
    if (proxy.find("://") == std::string::npos) {
        proxy = "http://" + proxy;
    }
    const std::size_t scheme_end = proxy.find("://");
    const std::string scheme = curl_proxy_scheme(std::string_view(proxy).substr(0, scheme_end));
    return {scheme + proxy.substr(scheme_end), {}, {}};
}

void apply_proxy_route(CURL* easy, const ProxyRoute& route) {
    // An empty route sets an empty proxy, which to curl means no proxy at all, not one taken from
    // the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, route.proxy.c_str());
    // The route is decided: curl looks at no variable of the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (route.user_name.empty()) {
        // Cleared so that no credentials set on this handle before are sent.
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, nullptr);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, route.user_name.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, route.password.c_str());
}

void apply_proxy(CURL* easy, const ProxyChoice& choice, std::string_view url) {
    apply_proxy_route(easy, proxy_route(choice, url, proxy_environment_now()));
}

// Reads the environment at each call, as apply_proxy does, so the two agree only while the
// variables stay the same.
bool goes_through_proxy(const ProxyChoice& choice, std::string_view url) {
    return !proxy_route(choice, url, proxy_environment_now()).proxy.empty();
}

}  // namespace vx
