/*
 * Parses http and https addresses into scheme, host, port and object name, and resolves Location
 * values against such a result. crack_url strips the scheme in any case, splits the authority at
 * the first '/', '?' or '#', drops any user information, separates a port only after a closing
 * IPv6 bracket, and checks the host and port. resolve_location hands absolute and scheme-relative
 * values back to crack_url, or else builds a new object name on a copy of the base. Both paths
 * escape spaces in the object name and reject control bytes.
 */
#include "http/url_parts.h"

#include <algorithm>

#include "text/ascii_case.h"

namespace vx {
namespace {

// Control bytes would end or split the request line.
bool has_control_bytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass, so UTF-8 text is left in place.
        return b < 0x20 || b == 0x7F;
    });
}

bool valid_host(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    // A bracketed literal needs at least one character inside, and only hex digits, ':' and '.'
    // between the brackets: "[::1]" passes, "[]" fails.
    if (host.front() == '[') {
        return host.size() > 2 && host.back() == ']' &&
               std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
               });
    }
    // Other hosts accept letters, digits, bytes from 0x80 up, and '-', '.', '_', '~' and '%', so
    // percent-escaped and non-ASCII names get through; no label structure is checked.
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return std::isalnum(b) || b >= 0x80 || c == '-' || c == '.' || c == '_' || c == '~' ||
               c == '%';
    });
}

int default_port(bool secure) {
    return secure ? 443 : 80;
}

}  // namespace

// A space would split the request line; it travels escaped, as the Windows
// stack sends it. Nothing else is encoded.
std::string escape_spaces(std::string_view object) {
    std::string escaped;
    escaped.reserve(object.size());
    for (const char c : object) {
        if (c == ' ') {
            // Example: "/a b" becomes "/a%20b".
            escaped += "%20";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UrlParts::origin() const {
    return (secure ? "https://" : "http://") + host + ":" + std::to_string(port);
}

std::string UrlParts::absolute_form() const {
    // Appended piece by piece: GCC 12 takes the `":" + std::to_string(port)`
    // temporaries for overlapping copies and warns.
    std::string form = secure ? "https://" : "http://";
    form += host;
    if (port != default_port(secure)) {
        form += ':';
        form += std::to_string(port);
    }
    form += object_name;
    return form;
}

std::optional<UrlParts> crack_url(std::string_view url) {
    UrlParts parts;
    if (starts_with_ascii_nocase(url, "http://")) {
        url.remove_prefix(7);
    } else if (starts_with_ascii_nocase(url, "https://")) {
        parts.secure = true;
        url.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    if (has_control_bytes(url)) {
        return std::nullopt;
    }
    // The authority ends at the first '/', '?' or '#'; rest keeps that character and everything
    // after it.
    const auto authority_end = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, authority_end);
    const std::string_view rest =
        authority_end == std::string_view::npos ? std::string_view{} : url.substr(authority_end);
    // User name and password are not asked for; they are skipped.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        // The last '@' is taken, so "a@b@h" leaves the host "h".
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port_text;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon counts as the port separator only after the last ']': "[::1]:8080" splits into
    // "[::1]" and "8080", while "[::1]" alone keeps its colons in the host.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port_text = authority.substr(colon + 1);
    }
    if (!valid_host(host)) {
        return std::nullopt;
    }
    parts.host = std::string(host);
    parts.port = default_port(parts.secure);
    // A trailing colon with no digits keeps the default port.
    if (!port_text.empty()) {
        // At most five digits keeps stoi in range. Leading zeros pass, so "00080" is 80, while "0"
        // and "70000" fail the range check.
        if (port_text.size() > 5 || !std::all_of(port_text.begin(), port_text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return std::nullopt;
        }
        parts.port = std::stoi(std::string(port_text));
        if (parts.port < 1 || parts.port > 65535) {
            return std::nullopt;
        }
    }
    // An empty path drops any query or fragment: the object is "/".
    parts.object_name = !rest.empty() && rest.front() == '/' ? escape_spaces(rest) : "/";
    return parts;
}

std::optional<UrlParts> resolve_location(const UrlParts& base, std::string_view location) {
    // Spaces and tabs around the value are trimmed, and a value that is empty after trimming is
    // rejected.
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) {
        location.remove_prefix(1);
    }
    while (!location.empty() && (location.back() == ' ' || location.back() == '\t')) {
        location.remove_suffix(1);
    }
    if (location.empty()) {
        return std::nullopt;
    }
    if (starts_with_ascii_nocase(location, "http://") ||
        starts_with_ascii_nocase(location, "https://")) {
        return crack_url(location);
    }
    const std::string scheme = base.secure ? "https:" : "http:";
    if (location.starts_with("//")) {
        return crack_url(scheme + std::string(location));
    }
    const auto colon = location.find(':');
    const auto first_separator = location.find_first_of("/?#");
    // A colon before any '/', '?' or '#' marks a scheme, as in "mailto:x"; "a/b:c" stays relative.
    if (colon != std::string_view::npos &&
        (first_separator == std::string_view::npos || colon < first_separator)) {
        return std::nullopt;  // another scheme
    }
    std::string object;
    if (location.front() == '/') {
        object = std::string(location);
    } else {
        // The base path loses its query and fragment. A value starting with '?' or '#' replaces
        // them, and any other relative value replaces the last segment: base "/a/b?q" with "c"
        // gives "/a/c". Dot segments are kept as written.
        const std::string_view base_path =
            std::string_view(base.object_name).substr(0, base.object_name.find_first_of("?#"));
        object = location.front() == '?' || location.front() == '#'
                     ? std::string(base_path) + std::string(location)
                     : std::string(base_path.substr(0, base_path.rfind('/') + 1)) +
                           std::string(location);
    }
    if (has_control_bytes(object)) {
        return std::nullopt;
    }
    // The copy keeps the base's scheme, host and port, and only the object changes. When the base
    // path held no '/', the object gets one in front.
    UrlParts parts = base;
    parts.object_name = escape_spaces(object.front() == '/' ? object : "/" + object);
    return parts;
}

}  // namespace vx
