/*
 * Reads the pager under a list page's track table and keeps the ordered set of pages one search
 * visits. pager_links cuts the pager text, pulls its href values, and resolves each against the
 * page's address. It keeps those on the same scheme, host and port, normalised by dropping the
 * fragment and dot segments. list_page_identity applies the same normalisation plus a lowered host
 * and an explicit port, giving a comparable key. ListPages keeps addresses and identities in two
 * parallel vectors, and add_links places each new link by the identities of the pages already
 * known.
 */
#include "app/core/site/list_pager.h"

#include <algorithm>
#include <optional>

#include "http/url_parts.h"
#include "text/ascii_case.h"
#include "text/text_ops.h"

namespace vx {
namespace {

constexpr std::string_view kPagerEnd = "</div>";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text from the pager marker after the table's header to the next
// "</div>"; empty when any of the three is missing.
std::string_view pager_of(std::string_view page) {
    const Position header = find_first(page, kHeaderMarker);
    if (header == kNotFound) {
        return {};
    }
    const Position marker =
        find_first(page, kPagerMarker, header + static_cast<Position>(kHeaderMarker.size()));
    if (marker == kNotFound) {
        return {};
    }
    const Position start = marker + static_cast<Position>(kPagerMarker.size());
    const Position end = find_first(page, kPagerEnd, start);
    if (end == kNotFound) {
        return {};
    }
    // find_first positions count from 1, so start - 1 is the zero-based index just past the
    // marker. The length end - start stops right before "</div>".
    return page.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
}

// The values of the href attributes in `markup`, in order.
std::vector<std::string> href_values(std::string_view markup) {
    std::vector<std::string> values;
    // Positions here are 1-based, as find_first returns them.
    Position at = 1;
    while ((at = find_first(markup, "href", at, true)) != kNotFound) {
        // pos is the zero-based index just past "href": a match at position 3 covers indices 2 to
        // 5 and gives pos 6.
        auto pos = static_cast<std::size_t>(at - 1) + 4;
        at += 4;
        // "href" is an attribute only after a blank: "data-href" is not one.
        if (pos == 4 || !is_blank(markup[pos - 5])) {
            continue;
        }
        while (pos < markup.size() && is_blank(markup[pos])) {
            ++pos;
        }
        if (pos >= markup.size() || markup[pos] != '=') {
            continue;
        }
        ++pos;
        while (pos < markup.size() && is_blank(markup[pos])) {
            ++pos;
        }
        if (pos >= markup.size()) {
            break;
        }
        std::size_t end = 0;
        if (markup[pos] == '"' || markup[pos] == '\'') {
            // A quoted value ends at the next quote of the same kind, so a single quote may sit
            // inside a double-quoted value.
            end = markup.find(markup[pos], pos + 1);
            if (end == std::string_view::npos) {
                break;  // an unclosed value ends the pager
            }
            ++pos;
        } else {
            end = pos;
            // A bare value runs to the first blank or '>', or to the end of the text.
            while (end < markup.size() && !is_blank(markup[end]) && markup[end] != '>') {
                ++end;
            }
        }
        values.push_back(replace_all(markup.substr(pos, end - pos), "&amp;", "&").str());
        // end + 1 is the 1-based position of the byte that ended the value, so the search resumes
        // after the value and never reads an "href" inside it.
        at = static_cast<Position>(end) + 1;
    }
    return values;
}

std::string without_fragment(std::string_view object_name) {
    // With no '#', find gives npos and substr keeps the whole name.
    return std::string(object_name.substr(0, object_name.find('#')));
}

// The path with its "." and ".." segments taken out, as a server reads it, so
// that "../list/2.htm" and "/list/2.htm" are one page; the query stays as it is.
std::string without_dot_segments(std::string_view object_name) {
    const std::size_t query = object_name.find('?');
    const std::string_view path = object_name.substr(0, query);
    std::vector<std::string_view> segments;
    // For example, "/a/b/../c?x" gives segments a, c and returns "/a/c?x". "/a/.." pops a, pushes
    // an empty last segment and returns "/".
    std::size_t start = 1;  // past the leading "/"
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == std::string_view::npos;
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
            if (last) {
                segments.emplace_back();  // "a/.." names the folder: keep its "/"
            }
        } else if (segment == ".") {
            if (last) {
                segments.emplace_back();
            }
        } else {
            segments.push_back(segment);
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    if (out.empty()) {
        out = "/";
    }
    if (query != std::string_view::npos) {
        out += object_name.substr(query);
    }
    return out;
}

}  // namespace

std::vector<Text> pager_links(std::string_view page, const ListPageKind& kind,
                              std::string_view page_address) {
    // Only kinds whose table ends at the pager marker have the pager there. Kind 4 ends at the
    // more-content marker and so yields no links.
    if (kind.end_marker != kPagerMarker) {
        return {};
    }
    const std::optional<UrlParts> base = crack_url(page_address);
    if (!base) {
        return {};
    }
    std::vector<Text> links;
    for (const std::string& value : href_values(pager_of(page))) {
        std::optional<UrlParts> target = resolve_location(*base, value);
        // Links that fail to resolve, or that switch scheme, port or host, are dropped so a search
        // never leaves the list page's site.
        if (!target || target->secure != base->secure || target->port != base->port ||
            !equal_ascii_nocase(target->host, base->host)) {
            continue;
        }
        // Normalising here makes repeats of one page written differently come out as the same
        // text.
        target->object_name = without_dot_segments(without_fragment(target->object_name));
        links.emplace_back(target->absolute_form());
    }
    return links;
}

std::string list_page_identity(std::string_view address) {
    const std::optional<UrlParts> parts = crack_url(address);
    if (!parts) {
        return std::string(address);
    }
    std::string object = without_dot_segments(without_fragment(parts->object_name));
    // Only a bare trailing '?' is removed; a non-empty query stays as written, parameter order
    // included.
    if (object.ends_with('?')) {
        object.pop_back();  // an empty query asks for the same page
    }
    // The port is always written, so an address with its default port stated and one without give
    // one identity.
    return (parts->secure ? "https://" : "http://") + ascii_lowered(parts->host) + ":" +
           std::to_string(parts->port) + object;
}

// Index 0 is always the first page, and the two vectors stay the same length.
ListPages::ListPages(const Text& first_address)
    : addresses_{first_address}, identities_{list_page_identity(first_address.view())} {}

// A linear scan suffices, since the list holds at most kMaxListPages entries.
int ListPages::index_of(const std::string& identity) const {
    for (std::size_t index = 0; index < identities_.size(); ++index) {
        if (identities_[index] == identity) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void ListPages::add_links(int read, const std::vector<Text>& links) {
    // Example: pages [1]; reading index 0 with links 2, 3, 9 gives [1,2,3,9]. Reading page 3
    // (index 2) with links 2, 4, 5 then keeps `after` at 2, since 2 stands at index 1. It inserts
    // 4 and 5 behind 3, giving [1,2,3,4,5,9].
    int after = read;
    for (const Text& link : links) {
        std::string identity = list_page_identity(link.view());
        const int known = index_of(identity);
        if (known >= 0) {
            after = std::max(after, known);
            continue;
        }
        // On reaching the cap, the remaining links are ignored, known ones included.
        if (count() >= kMaxListPages) {
            return;
        }
        ++after;
        // The insertion shifts every later page one place, but indices at or before `after` stay
        // put.
        addresses_.insert(addresses_.begin() + after, link);
        identities_.insert(identities_.begin() + after, std::move(identity));
    }
}

}  // namespace vx
