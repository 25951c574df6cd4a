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

constexpr const char* kBase = "http://www.dj-catalogue.example";
constexpr const char* kLoopback = "http://127.0.0.1:812";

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
        SiteAddresses sites;
        sites.catalogue_base = c.base;
        const std::optional<Text> address = track_page_address(sites, c.link);
        if (c.stays) {
            EXPECT_EQ(address, std::optional<Text>(Text(std::string(c.base) + c.link)))
                << c.base << " + " << c.link;
        } else {
            EXPECT_EQ(address, std::nullopt) << c.base << " + " << c.link;
        }
    }
}

TEST(TrackPageAddressTest, NothingLeadsAnywhereFromABaseThatCannotBeParsed) {
    SiteAddresses sites;
    sites.catalogue_base = "ftp://www.dj-catalogue.example";
    EXPECT_EQ(track_page_address(sites, "/play/1.htm"), std::nullopt);
}

}  // namespace
}  // namespace vx
