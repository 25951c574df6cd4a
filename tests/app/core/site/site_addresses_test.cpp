/*
 * Checks how addresses on the catalogue site are formed and guarded. track_page_address appends a
 * link to the site text as it stands and keeps the result only if it still parses to the same
 * scheme, host and port. catalogue_site_of cuts a list address down to the site used as that base.
 * media_base_for picks the media server from the user's choice, the built-in site or a rule on the
 * host's name. valid_media_base decides what a user may name.
 */
#include "app/core/site/site_addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vx {
namespace {

struct LinkCase {
    const char* base;
    const char* link;
    bool stays;  // true: the joined address comes back unchanged
};

// One base with only a host and the default port, and one with an explicit port, so that links
// adding digits to a port can be tested.
constexpr const char* kBase = "http://www.dj-catalogue.example";
constexpr const char* kLoopback = "http://127.0.0.1:812";

// The joined address is the plain concatenation, never resolved. For example, "play/1.htm" with no
// leading slash turns the host into a longer one and is refused. ":80" is accepted because it
// names the port the base already has.
TEST(TrackPageAddressTest, JoinsLinksThatStayOnTheCatalogueSite) {
    const LinkCase cases[] = {
        {kBase, "/play/123.htm", true},
        {kBase, "", true},
        {kBase, "?id=7", true},
        {kBase, "/play/1.htm?from=@127.0.0.1:631", true},  // "@" past the host is path
        {kBase, "//other.example/x", true},                // a path on the same host
        {kBase, "/x y.htm", true},
        {kBase, ":80/play/1.htm", true},  // the port it has anyway
        {kLoopback, "/play/1.htm", true},
        // No separator after the base: the link lengthens the host name.
        {kBase, "play/1.htm", false},
        {kBase, ".other.example/", false},
        {kBase, "-x.example/", false},
        // User info moves the host behind it, or hides behind the same one.
        {kBase, "@127.0.0.1:631/", false},
        {kBase, ":secret@127.0.0.1/x", false},
        {kBase, "@www.dj-catalogue.example/x", false},
        // Another port, or digits that lengthen the base's own.
        {kBase, ":8080/x", false},
        {kLoopback, "3/play/1.htm", false},
        {kLoopback, ":8124/play/1.htm", false},
        // What the address parser refuses goes nowhere either.
        {kBase, "\\evil.example/x", false},
        {kBase, "\\@evil.example/", false},
        {kBase, ":99999/x", false},
        {kBase, "\t/play/1.htm", false},
        // A full address is appended like any link.
        {kBase, "http://other.example/play/1.htm", false},
        {kBase, "http://www.dj-catalogue.example/play/1.htm", false},
    };
    for (const LinkCase& c : cases) {
        const std::optional<Text> address = track_page_address(c.base, c.link);
        if (c.stays) {
            // A kept address must equal base plus link exactly, so nothing is escaped or
            // normalised, not even the space in "/x y.htm".
            EXPECT_EQ(address, std::optional<Text>(Text(std::string(c.base) + c.link)))
                << c.base << " + " << c.link;
        } else {
            EXPECT_EQ(address, std::nullopt) << c.base << " + " << c.link;
        }
    }
}

// Neither an ftp base nor the empty text catalogue_site_of gives for an unparseable address lets
// any link through.
TEST(TrackPageAddressTest, NothingLeadsAnywhereFromABaseThatCannotBeParsed) {
    EXPECT_EQ(track_page_address("ftp://www.dj-catalogue.example", "/play/1.htm"), std::nullopt);
    EXPECT_EQ(track_page_address(catalogue_site_of("not an address"), "/play/1.htm"), std::nullopt);
}

// Scheme and host are lowercased. Port 80 and the path are dropped, other ports are kept, and user
// info goes. IPv6 brackets stay. A non-http scheme or empty text gives an empty site.
TEST(CatalogueSiteTest, IsTheListPagesSchemeHostAndPort) {
    const struct {
        const char* list_address;
        const char* site;
    } cases[] = {
        {"http://www.dj-catalogue.example/DJlist/index.htm", kBase},
        {"HTTP://WWW.DJ-Catalogue.example:80/x?y=1", kBase},
        {"http://127.0.0.1:812/DJlist/index.htm", kLoopback},
        {"https://www.other.example/list", "https://www.other.example"},
        {"https://www.other.example:8443", "https://www.other.example:8443"},
        {"http://user@www.other.example:81/list", "http://www.other.example:81"},
        {"http://[::1]:9/l", "http://[::1]:9"},
        {"ftp://www.other.example/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalogue_site_of(c.list_address), Text(c.site)) << c.list_address;
    }
}

TEST(MediaBaseTest, ComesFromTheChoiceTheBuiltInSiteOrTheWwwRule) {
    // A default SiteAddresses is compared with itself, so these cases do not fix what its media
    // base is.
    const SiteAddresses sites;
    const std::optional<Text> none;
    const struct {
        const char* site;
        std::optional<Text> chosen;
        std::optional<Text> media;
    } cases[] = {
        {kBase, none, sites.media_base},
        {"http://www.other.example", none, Text("http://media.other.example:8588/")},
        {"https://www.other.example:8443", none, Text("http://media.other.example:8588/")},
        {"http://www.other.localhost:4000", none, Text("http://media.other.localhost:8588/")},
        // No guess for a host without "www.", an address or localhost.
        {"http://other.example", none, none},
        {"http://www.", none, none},
        {"http://127.0.0.1:812", none, none},
        {"http://localhost:812", none, none},
        {"http://[::1]:812", none, none},
        {"", none, none},
        // What the user named goes first, for every site.
        {"http://127.0.0.1:812", Text("http://127.0.0.1:9/m/"), Text("http://127.0.0.1:9/m/")},
        {kBase, Text("http://127.0.0.1:9/"), Text("http://127.0.0.1:9/")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media_base_for(sites, c.site, c.chosen), c.media) << c.site;
    }
}

// Only http or https with a host, an optional port in range and a path ending in "/" are accepted.
// User info, a query, a fragment, a file name or a space in the host are refused.
TEST(MediaBaseTest, ANamedMediaServerIsAnAbsoluteHttpAddressEndingInASlash) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"http://media.other.example:8588/", true},
        {"https://127.0.0.1/media/", true},
        {"http://[::1]:9/", true},
        {"http://media.other.example:8588", false},  // no "/" at the end
        {"http://media.other.example/a.mp3", false},
        {"ftp://media.other.example/", false},
        {"media.other.example/", false},
        {"/media/", false},
        {"http://user:pw@media.other.example/", false},
        {"http://media.other.example/?x=/", false},
        {"http://media.other.example/#/", false},
        {"http://media.other.example:99999/", false},
        {"http://media.other example/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_media_base(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace vx
