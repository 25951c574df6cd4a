#pragma once

// The pager under a list page's track table, and the pages a search reads when
// it follows it: the links on the list page's own host, in the order they
// stand, each page once.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/site/list_page_kind.h"
#include "text/text.h"

namespace vx {

// The most list pages one search reads, the first included.
inline constexpr int kMaxListPages = 200;

// The absolute addresses the pager of `page` (fetched from `page_address`)
// links to, in the order they stand, repeats kept. The pager is the text from
// the pager marker that ends the track table to the next "</div>"; a kind whose
// table ends elsewhere has none. A link is taken from an href attribute,
// quoted either way or bare, "&amp;" read as "&"; it is resolved against
// `page_address` and kept only when it names the same scheme, host (without
// regard to letter case) and port. Its fragment is dropped.
std::vector<Text> pager_links(std::string_view page, const ListPageKind& kind,
                              std::string_view page_address);

// What makes two list page addresses the same page: the scheme, the host
// without regard to letter case, the port (written or the default) and the
// path with its query, "." and ".." segments resolved; the fragment and an
// empty query do not count. An address that cannot be parsed is its own identity.
std::string list_page_identity(std::string_view address);

// The pages of one search in reading order: the first, then every page a read
// page links to that was not there yet, up to kMaxListPages. A new link goes
// after every known page that stands before it in the same pager, and after
// the page just read, so that pagers naming "1 2 3 … 9" and, on page 3,
// "2 3 4 5" read as 1 to 9 in the site's own order.
class ListPages {
  public:
    explicit ListPages(const Text& first_address);

    // Adds the links of the page at `read` (an index below count()), in the
    // order its pager gives them. Pages at or before `read` keep their places.
    void add_links(int read, const std::vector<Text>& links);

    int count() const { return static_cast<int>(addresses_.size()); }
    // `index` from 0 to count() - 1.
    const Text& address(int index) const { return addresses_[static_cast<std::size_t>(index)]; }

  private:
    int index_of(const std::string& identity) const;

    std::vector<Text> addresses_;
    std::vector<std::string> identities_;
};

}  // namespace vx
