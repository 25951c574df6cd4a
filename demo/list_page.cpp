/*
 * Builds the catalogue's list pages and home page as bytes. A fixed table of five kinds gives each
 * kind its path, title and declared charset. list_page checks the page number against
 * list_page_count, then writes the head, the navigation and the table header. It adds one row per
 * track, whose name cell depends on the kind's shape and the row's index modulo four. It closes
 * with the pager or, for kind 4, the more-content note. Page file names come from the kind's
 * first-page path, so list_page_path and the pager's links agree.
 */
#include "demo/list_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "demo/html_head.h"
#include "demo/page_texts.h"

namespace vx {
namespace {

using namespace demo_texts;

struct KindLayout {
    std::string_view path;
    std::string_view title;
    std::string_view charset;
};

// Entry i serves kind i + 1, so kind 3 uses the dasai entry. Titles are code page 936 bytes. The
// charset is only what the page head declares.
constexpr std::array<KindLayout, 5> kKinds = {{
    {"/dujia/index.htm", "\xB6\xC0\xBC\xD2\xCE\xE8\xC7\xFA", "gb2312"},    // 独家舞曲
    {"/fengGe/list_1.htm", "\xB7\xE7\xB8\xF1\xB7\xD6\xC0\xE0", "gb2312"},  // 风格分类
    {"/dasai/index.htm", "\xCE\xE8\xC7\xFA\xB4\xF3\xC8\xFC", "gb2312"},    // 舞曲大赛
    {"/ZJlist/index.htm", "\xD7\xA8\xBC\xAD\xC1\xD0\xB1\xED", "gb2312"},   // 专辑列表
    {"/DJlist/index.htm", "\xCE\xE8\xC7\xFA\xC1\xD0\xB1\xED", "gbk"},      // 舞曲列表
}};

// layout_of indexes kKinds without a check, so the public functions reach it only after
// list_page_count has accepted the kind.
bool known_kind(int kind) {
    return kind >= kFirstListKind && kind <= kLastListKind;
}

const KindLayout& layout_of(int kind) {
    return kKinds[static_cast<std::size_t>(kind - 1)];
}

// The three shapes of the cell that names a track; which one a kind uses
// follows the pattern the program reads that kind with.
enum class NameCell { name_link, span, name_link_span };

// Kinds 4 and 5 take the name-link-span shape.
NameCell name_cell_of(int kind) {
    switch (kind) {
        case 1:
        case 3:
            return NameCell::name_link;
        case 2:
            return NameCell::span;
        default:
            return NameCell::name_link_span;
    }
}

// Rows take turns between plain markup, markup as the site's script-built
// templates leave it (escaped quotes and escaped breaks), upper-case tags,
// and escaped quotes alone.
std::string name_cell(NameCell shape, std::size_t row, const DemoTrack& track) {
    const std::string link = track.link.str();
    const std::string name = track.name.str();
    const std::string breaks(kEscapedBreaks);
    switch (shape) {
        case NameCell::name_link:
            // Rows 0, 4, 8 are plain. Rows 1, 5, 9 get escaped quotes plus escaped breaks. Rows 2,
            // 6 are upper case with another class. Rows 3, 7 get escaped quotes alone.
            switch (row % 4) {
                case 0:
                    return "<div class=\"DJnameLink\"><a href=\"" + link + "\" target=\"_blank\">" +
                           name + "<i class=\"hot\"></i></a></div>";
                case 1:
                    return "<div class=\\\"DJnameLink\\\">" + breaks + "<a href=\\\"" + link +
                           "\\\" target=\\\"_blank\\\">" + name +
                           "<i class=\\\"hot\\\"></i></a></div>";
                case 2:
                    return "<DIV CLASS=\"DJnameLink\"><A HREF=\"" + link + "\" TARGET=\"_blank\">" +
                           name + "<I CLASS=\"new\"></I></A></DIV>";
                default:
                    return "<div class=\\\"DJnameLink\\\"><a href=\\\"" + link +
                           "\\\" target=\\\"_blank\\\">" + name +
                           "<img src=\\\"/images/hot.gif\\\" /></a></div>";
            }
        case NameCell::span:
            switch (row % 4) {
                case 0:
                    return "<a href=\"" + link + "\" target=\"_blank\"><span class='songName'>" +
                           name + "</span></a>";
                case 1:
                    return "<a href=\\\"" + link + "\\\" target=\\\"_blank\\\">" + breaks +
                           "<span class=\\'songName\\'>" + name + "</span></a>";
                case 2:
                    return "<A HREF=\"" + link +
                           "\" TARGET=\"_blank\"><SPAN CLASS='songName hot'>" + name +
                           "</SPAN></A>";
                default:
                    return "<a href=\\\"" + link +
                           "\\\" target=\\\"_blank\\\"><span class='songName'>" + name +
                           "</span></a>";
            }
        case NameCell::name_link_span:
            switch (row % 4) {
                case 0:
                    return "<div class=\"DJnameLink\"><a href=\"" + link +
                           "\" target=\"_blank\"><span class='c_name'>" + name +
                           "</span></a></div>";
                case 1:
                    return "<div class=\\\"DJnameLink\\\">" + breaks + "<a href=\\\"" + link +
                           "\\\" target=\\\"_blank\\\"><span class=\\'c_name\\'>" + name +
                           "</span></a></div>";
                case 2:
                    return "<DIV CLASS=\"DJnameLink\"><A HREF=\"" + link +
                           "\" TARGET=\"_blank\"><SPAN CLASS='c_name red'>" + name +
                           "</SPAN></A></DIV>";
                default:
                    return "<div class=\\\"DJnameLink\\\"><a href=\\\"" + link +
                           "\\\" target=\\\"_blank\\\"><span class='c_name'>" + name +
                           "</span></a></div>";
            }
    }
    // Reached only for a value outside the three enumerators, since every listed case returns.
    return {};
}

// The home link comes first, then one link per kind in kKinds order, separated by " | ".
std::string site_navigation() {
    std::string out = "<div class=\"nav\">";
    out += "<a href=\"/\">";
    out += kSiteName;
    out += "</a>";
    for (const KindLayout& kind : kKinds) {
        out += " | <a href=\"";
        out += kind.path;
        out += "\">";
        out += kind.title;
        out += "</a>";
    }
    out += "</div>\r\n";
    return out;
}

// The header row ends with kHeaderMarker and a bare LF rather than CR LF.
std::string table_start() {
    std::string out =
        "<table width=\"960\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
        "class=\"DJlist\">\r\n"
        "<tr class=\"list_head\">\r\n"
        "\t<td width=\"40\" align=\"center\">&nbsp;</td>\r\n"
        "\t<td align=\"left\">";
    out += kTrackNameCaption;
    out += "</td>\r\n\t<td width=\"80\" align=\"center\">";
    out += kPopularityCaption;
    out += "</td>\r\n\t";
    out += kHeaderMarker;
    out += "\n</tr>\r\n";
    return out;
}

std::string track_row(NameCell shape, std::size_t row, const DemoTrack& track) {
    // Only rows with row % 4 == 1, whose name cell carries escaped breaks, also open their tr with
    // escaped quotes and breaks.
    const std::string tr_open =
        row % 4 == 1 ? "<tr class=\\\"list_tr\\\">" + std::string(kEscapedBreaks) + "\r\n"
                     : std::string("<tr class=\"list_tr\">\r\n");
    std::string out = tr_open;
    out += "\t<td width=\"40\" align=\"center\">" + std::to_string(row + 1) + "</td>\r\n";
    out += "\t<td>" + name_cell(shape, row, track) + "</td>\r\n";
    // A popularity that is the same on every run: row 0 gives 1000, row 1 gives 8919, and row 12
    // gives 1000 + 95028 % 90000 = 6028.
    out += "\t<td width=\"80\" align=\"center\">" + std::to_string(1000 + (row * 7919) % 90000) +
           "</td>\r\n";
    out += "\t<td align=\"center\"><a href=\"" + track.link.str() + "\" class=\"listen\">";
    out += kListenCaption;
    // The download link prefixes the track link, so "/play/7.htm" becomes "/down/play/7.htm".
    out += "</a> <a href=\"/down" + track.link.str() + "\" class=\"down\">";
    out += kDownloadCaption;
    out += "</a></td>\r\n</tr>\r\n";
    return out;
}

// The file name of `page` of the list of `kind`, relative to the list's folder.
std::string page_file(int kind, int page) {
    // Page 1 keeps the kind's own file name, the part after the last slash: "index.htm", or
    // "list_1.htm" for kind 2. Later pages are "list_N.htm".
    if (page == 1) {
        const std::string_view path = layout_of(kind).path;
        return std::string(path.substr(path.rfind('/') + 1));
    }
    return "list_" + std::to_string(page) + ".htm";
}

// The href is relative, so it resolves inside the list's own folder.
std::string page_link(int kind, int page, std::string_view caption) {
    return "<a href=\"" + page_file(kind, page) + "\">" + std::string(caption) + "</a>";
}

std::string pager(int kind, int page) {
    constexpr int kAround = 2;
    std::string out = "<tr>\r\n\t";
    out += kPagerMarker;
    out += "\n\t\t";
    out += page_link(kind, 1, kFirstPage) + " ";
    // On page 1 the previous-page link points at page 1 itself.
    out += page_link(kind, std::max(page - 1, 1), kPreviousPage);
    // The window is clipped to 1..kListPages: page 1 shows 1 to 3, page 5 shows 3 to 7, and page 9
    // shows 7 to 9.
    for (int shown = std::max(page - kAround, 1); shown <= std::min(page + kAround, kListPages);
         ++shown) {
        out += " ";
        out += shown == page ? "<b>" + std::to_string(shown) + "</b>"
                             : page_link(kind, shown, std::to_string(shown));
    }
    // Likewise, on page 9 the next-page link points at page 9.
    out += " " + page_link(kind, std::min(page + 1, kListPages), kNextPage);
    out += " " + page_link(kind, kListPages, kLastPage);
    // This closes the table that table_start opened, as more_content_note also does, so a page
    // takes exactly one of the two.
    out += "\r\n\t</div></td>\r\n</tr>\r\n</table>\r\n";
    return out;
}

// Kind 4's ending in place of the pager: the table closes, then a link to the software page
// follows the marker.
std::string more_content_note() {
    std::string out = "</table>\r\n";
    out += kMoreContentMarker;
    out += " href=\"/soft/index.htm\">";
    out += kSoftwareDownload;
    out += "</a></div>\r\n";
    return out;
}

}  // namespace

// A kind outside 1..5 gives 0, so list_page_path and list_page then reject every page number.
int list_page_count(int kind) {
    if (!known_kind(kind)) {
        return 0;
    }
    return kind == 4 ? 1 : kListPages;
}

// Kind 5, page 3 gives the folder "/DJlist/" plus "list_3.htm".
Text list_page_path(int kind, int page) {
    if (page < 1 || page > list_page_count(kind)) {
        return {};
    }
    const std::string_view path = layout_of(kind).path;
    return Text(std::string(path.substr(0, path.rfind('/') + 1)) + page_file(kind, page));
}

// page_number only shapes the pager; the rows are whatever tracks the caller passes for that page.
Bytes list_page(int kind, const std::vector<DemoTrack>& tracks, int page_number) {
    if (page_number < 1 || page_number > list_page_count(kind)) {
        return {};
    }
    const KindLayout& layout = layout_of(kind);
    std::string title(layout.title);
    title += " - ";
    title += kSiteName;

    // The head declares gb2312 or gbk per kind, while the text itself is code page 936 bytes.
    Bytes page = html_head(title, layout.charset);
    page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/list.css\" />\r\n";
    page += "</head>\r\n<body>\r\n";
    page += site_navigation();
    page += "<h1>";
    page += layout.title;
    page += "</h1>\r\n";
    page += table_start();
    const NameCell shape = name_cell_of(kind);
    // Row indices restart at 0 on every page, so row numbers and noise patterns repeat from page
    // to page.
    for (std::size_t row = 0; row < tracks.size(); ++row) {
        page += track_row(shape, row, tracks[row]);
    }
    // Kind 4 has one page, so it gets the note and never a pager.
    page += kind == 4 ? more_content_note() : pager(kind, page_number);
    page += "<div class=\"foot\">";
    page += kSiteName;
    page += " &copy; 2026</div>\r\n</body>\r\n</html>\r\n";
    return page;
}

// Only the head and the navigation links, with no table or markers.
Bytes catalogue_home_page() {
    Bytes page = html_head(kSiteName);
    page += "</head>\r\n<body>\r\n";
    page += site_navigation();
    page += "</body>\r\n</html>\r\n";
    return page;
}

}  // namespace vx
