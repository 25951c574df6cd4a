#pragma once

// The catalogue's list pages, one for each of the five kinds the program
// tells apart by a keyword in the address.

#include <vector>

#include "demo/demo_track.h"
#include "text/text.h"

namespace vx {

inline constexpr int kFirstListKind = 1;
inline constexpr int kLastListKind = 5;
// The pages of one list: the first, and further ones its pager links to.
// Album lists (kind 4) have no pager and one page.
inline constexpr int kListPages = 9;

// How many pages the list of `kind` has: kListPages, 1 for albums, 0 for no kind.
int list_page_count(int kind);

// The page's path on the catalogue site: "/dujia/index.htm",
// "/fengGe/list_1.htm", "/dasai/index.htm", "/ZJlist/index.htm" and, for
// kind 5, the list index "/DJlist/index.htm". Further pages lie beside the
// first: "/DJlist/list_2.htm" to "list_9.htm". Empty for any other kind or page.
Text list_page_path(int kind, int page = 1);

// The page in code page 936 with CR LF line ends: the track table starts
// with the header cell and ends with the kind's end marker (the pager, or for
// kind 4 the more-content note). Its rows carry the site's template noise
// (escaped quotes, escaped breaks, tags in other letter cases) that the
// program cleans away before it matches. The pager names the first page, the
// one before, up to two on either side, the next and the last, each by its
// name beside this one.
Bytes list_page(int kind, const std::vector<DemoTrack>& tracks, int page = 1);

// The catalogue's home page at "/": links to the five list pages.
Bytes catalogue_home_page();

}  // namespace vx
