/*
 * Checks how a list page's pager becomes links, how an address becomes a page identity, and how
 * ListPages orders the pages to read. pager_links takes the links between the kind's header and
 * pager markers and the pager's closing div, resolved against the page's address.
 * list_page_identity gives the key that makes two spellings of one page the same. ListPages starts
 * from one address and grows as add_links reports, for the page at a given index, the links its
 * pager named.
 */
#include "app/core/site/list_pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Kinds are numbered from 1 but stored from index 0. There is no range check, so only numbers
// within the table are valid.
const ListPageKind& kind(int number) {
    return kListPageKinds[number - 1];
}

// A list page whose table ends at the pager, `pager` following the marker.
std::string page_with_pager(const std::string& pager) {
    // A List_Page div with a link comes before the header, and another link follows the pager's
    // closing div. Neither may appear among the pager links.
    return "<html><div class=\"List_Page\"><a href=\"/top.htm\">top</a></div>" +
           std::string(kHeaderMarker) + "\n<tr><td>rows</td></tr>\r\n<tr>" +
           std::string(kPagerMarker) + pager + "</div></td></tr><a href=\"/after.htm\">x</a>";
}

std::vector<std::string> strings(const std::vector<Text>& texts) {
    std::vector<std::string> out;
    for (const Text& text : texts) {
        out.push_back(text.str());
    }
    return out;
}

struct PagerCase {
    const char* name;
    std::string page;
    int kind;
    const char* address;
    std::vector<std::string> links;
};

TEST(PagerLinksTest, TakesTheSameHostsLinksInOrderResolvedAgainstThePage) {
    const char* const address = "http://Cat.example/DJlist/index.htm?x=1#top";
    // How the cases resolve: against the base, relative links lose the base's query and fragment.
    // "&amp;" becomes "&", and a link's own fragment is dropped. A same-host absolute link keeps
    // the host's spelling but loses port 80. Other hosts, https, other ports, user info,
    // javascript, mailto and empty links are dropped. Kind 4 has no pager. A missing header or
    // missing closing div yields nothing. An unclosed quote keeps the links before it. An
    // unparseable page address yields no links.
    const PagerCase cases[] = {
        {"the demo's form",
         page_with_pager("\n\t\t<a href=\"index.htm\">1</a> <b>1</b> <a href=\"list_2.htm\">2</a> "
                         "<a href=\"list_2.htm\">next</a>\r\n\t"),
         5,
         address,
         {"http://Cat.example/DJlist/index.htm", "http://Cat.example/DJlist/list_2.htm",
          "http://Cat.example/DJlist/list_2.htm"}},
        {"other attributes, quotes and letter case",
         page_with_pager("<A class='p' HREF='/DJlist/p3.htm' title=\"3\">3</A>"
                         "<a data-href=\"/no.htm\" id=x href = ../up/p4.htm>4</a>"
                         "<a\thref=\"?page=5&amp;sort=new#list\">5</a>"),
         1,
         address,
         {"http://Cat.example/DJlist/p3.htm", "http://Cat.example/up/p4.htm",
          "http://Cat.example/DJlist/index.htm?page=5&sort=new"}},
        {"absolute links: same host in another case and its default port kept, others dropped",
         page_with_pager("<a href=\"http://cat.EXAMPLE:80/DJlist/6.htm\">6</a>"
                         "<a href=\"http://other.example/DJlist/7.htm\">7</a>"
                         "<a href=\"https://cat.example/DJlist/8.htm\">8</a>"
                         "<a href=\"http://cat.example:8080/9.htm\">9</a>"
                         "<a href=\"//other.example/10.htm\">10</a>"
                         "<a href=\"http://cat.example@other.example/11.htm\">11</a>"
                         "<a href=\"javascript:go(12)\">12</a>"
                         "<a href=\"mailto:x@cat.example\">13</a>"
                         "<a href=\"\">14</a>"
                         "<a href=\"//cat.example/15.htm\">15</a>"),
         3,
         address,
         {"http://cat.EXAMPLE/DJlist/6.htm", "http://cat.example/15.htm"}},
        {"an album list has no pager",
         page_with_pager("<a href=\"list_2.htm\">2</a>"),
         4,
         address,
         {}},
        {"no header before the pager",
         std::string(kPagerMarker) + "<a href=\"list_2.htm\">2</a></div>",
         5,
         address,
         {}},
        {"no end of the pager",
         std::string(kHeaderMarker) + std::string(kPagerMarker) + "<a href=\"list_2.htm\">2</a>",
         5,
         address,
         {}},
        {"an unclosed quote ends the pager",
         page_with_pager("<a href=\"list_2.htm\">2</a><a href=\"list_3.htm>3</a>"),
         5,
         address,
         {"http://Cat.example/DJlist/list_2.htm"}},
        {"an address that cannot be parsed",
         page_with_pager("<a href=\"list_2.htm\">2</a>"),
         5,
         "ftp://cat.example/",
         {}},
    };
    for (const PagerCase& c : cases) {
        // A failure names the case.
        EXPECT_EQ(strings(pager_links(c.page, kind(c.kind), c.address)), c.links) << c.name;
    }
}

// Host case, a default port, a fragment, an empty query and a missing root slash do not change the
// identity. Dot segments collapse and cannot climb above the root. A trailing ".." leaves the
// folder with its slash. Path case, the query and the scheme do change it.
TEST(ListPageIdentityTest, NormalisesHostCaseDefaultPortAndFragment) {
    EXPECT_EQ(list_page_identity("http://Cat.Example/a.htm#x"),
              list_page_identity("http://cat.example:80/a.htm"));
    EXPECT_EQ(list_page_identity("http://cat.example"), list_page_identity("http://cat.example/"));
    EXPECT_EQ(list_page_identity("http://cat.example/a.htm?"),
              list_page_identity("http://cat.example/a.htm"));
    EXPECT_EQ(list_page_identity("http://cat.example/a/./b/../c.htm?q=../x"),
              list_page_identity("http://cat.example/a/c.htm?q=../x"));
    EXPECT_EQ(list_page_identity("http://cat.example/../../c.htm"),
              list_page_identity("http://cat.example/c.htm"));
    EXPECT_EQ(list_page_identity("http://cat.example/a/b/.."),
              list_page_identity("http://cat.example/a/"));
    // Path and query letter case count, as do the query and the scheme.
    EXPECT_NE(list_page_identity("http://cat.example/A.htm"),
              list_page_identity("http://cat.example/a.htm"));
    EXPECT_NE(list_page_identity("http://cat.example/a.htm?p=2"),
              list_page_identity("http://cat.example/a.htm"));
    EXPECT_NE(list_page_identity("https://cat.example/a.htm"),
              list_page_identity("http://cat.example/a.htm"));
    // Text that cannot be parsed is its own identity, so it can still serve as a key.
    EXPECT_EQ(list_page_identity("not an address"), "not an address");
}

// Builds the addresses for the given page numbers, in order and with duplicates kept, the way a
// pager repeats pages.
std::vector<Text> links_to(const std::vector<int>& pages) {
    std::vector<Text> links;
    for (const int page : pages) {
        links.emplace_back("http://cat.example/list/" + std::to_string(page) + ".htm");
    }
    return links;
}

// Lists the pages in index order, the order they will be read.
std::vector<std::string> addresses(const ListPages& pages) {
    std::vector<std::string> out;
    for (int index = 0; index < pages.count(); ++index) {
        out.push_back(pages.address(index).str());
    }
    return out;
}

TEST(ListPagesTest, ReadsEachPageOnceInTheOrderThePagersAgreeOn) {
    // The first page is 1.htm; each pager names first, previous, two on either
    // side, next and last, as the demo site's do.
    ListPages pages("http://cat.example/list/1.htm");
    pages.add_links(0, links_to({1, 1, 2, 3, 2, 9}));
    // The start page and repeats are dropped, so six links give four pages.
    EXPECT_EQ(strings(links_to({1, 2, 3, 9})), addresses(pages));
    // 4.htm, first named by 2.htm's pager just after 3.htm, must end up after 3.htm, not right
    // after 2.htm. 5.htm, named by 3.htm after 4.htm, follows 4.htm.
    pages.add_links(1, links_to({1, 1, 1, 3, 4, 3, 9}));
    pages.add_links(2, links_to({1, 2, 1, 2, 4, 5, 4, 9}));
    EXPECT_EQ(strings(links_to({1, 2, 3, 4, 5, 9})), addresses(pages));

    // A circle back to known pages adds nothing; a page only a later page
    // names comes right after it, never before a page already read.
    ListPages circle("http://cat.example/list/1.htm");
    circle.add_links(0, links_to({2, 3}));
    // A different host case with a fragment, and a "./" segment, match the known 1.htm and 3.htm
    // through their identity. Only 7.htm is new.
    circle.add_links(1, {"http://CAT.example/list/1.htm#top", "http://cat.example/list/7.htm",
                         "http://cat.example/list/./3.htm"});
    // Read third, 7.htm names 8.htm, which comes before 3.htm, named earlier.
    circle.add_links(2, links_to({1, 2, 8}));
    EXPECT_EQ(strings(links_to({1, 2, 7, 8, 3})), addresses(circle));
}

// Offers 398 new pages. The last kept is 200.htm at index kMaxListPages - 1, so the start page
// plus 199 others fill the limit.
TEST(ListPagesTest, StopsAtTheLimit) {
    ListPages pages("http://cat.example/list/1.htm");
    std::vector<int> many;
    for (int page = 2; page < 400; ++page) {
        many.push_back(page);
    }
    pages.add_links(0, links_to(many));
    EXPECT_EQ(pages.count(), kMaxListPages);
    EXPECT_EQ(pages.address(kMaxListPages - 1), Text("http://cat.example/list/200.htm"));
    // Once the limit is reached, further links are ignored.
    pages.add_links(1, links_to({401}));
    EXPECT_EQ(pages.count(), kMaxListPages);
}

}  // namespace
}  // namespace vx
