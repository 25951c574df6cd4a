#include "download/body_check.h"

#include <algorithm>
#include <array>

#include "download/resume_headers.h"

namespace vx {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// Where a page, not a track, begins; compared without regard to letter case.
constexpr std::array<std::string_view, 3> kPageStarts = {"<!doctype", "<html", "<?xml"};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_letters(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char p, char t) { return p == lower(t); });
}

std::string_view without_leading_blank(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// "text/html", "TEXT/plain; charset=gbk" and every other text/* type.
bool text_type(std::optional<std::string_view> content_type) {
    return content_type && starts_with_letters(without_leading_blank(*content_type), "text/");
}

bool page_start(std::string_view first_bytes) {
    if (first_bytes.starts_with(kUtf8Mark)) {
        first_bytes.remove_prefix(kUtf8Mark.size());
    }
    const std::string_view start = without_leading_blank(first_bytes);
    return std::any_of(kPageStarts.begin(), kPageStarts.end(),
                       [start](std::string_view page) { return starts_with_letters(start, page); });
}

bool binary_byte(unsigned char byte) {
    return byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) ||
           (byte >= 0x1C && byte <= 0x1F);
}

BodyCheck failed(BodyVerdict verdict) {
    BodyCheck check;
    check.verdict = verdict;
    return check;
}

// The range a 206 carries when it is the piece asked for.
std::optional<ContentRange> asked_piece(const AskedRange& asked,
                                        std::optional<std::string_view> content_range) {
    const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
    if (!range || !range->first || *range->first != asked.first) {
        return std::nullopt;
    }
    if (asked.last && *range->last > *asked.last) {
        return std::nullopt;
    }
    if (asked.total && range->total && *range->total != *asked.total) {
        return std::nullopt;
    }
    return range;
}

}  // namespace

bool looks_like_text(std::string_view first_bytes) {
    constexpr std::array<std::string_view, 3> kByteOrderMarks = {"\xEF\xBB\xBF", "\xFE\xFF",
                                                                 "\xFF\xFE"};
    if (std::ranges::any_of(kByteOrderMarks, [first_bytes](std::string_view mark) {
            return first_bytes.starts_with(mark);
        })) {
        return true;
    }
    const std::string_view looked = first_bytes.substr(0, kBodyLookBytes);
    return std::ranges::none_of(
        looked, [](char byte) { return binary_byte(static_cast<unsigned char>(byte)); });
}

BodyCheck check_body(const std::optional<AskedRange>& asked, const ResponseHead& head,
                     std::string_view first_bytes) {
    BodyCheck check;
    if (head.status == 206) {
        if (!asked) {
            const auto range =
                head.content_range ? parse_content_range(*head.content_range) : std::nullopt;
            // Only a 206 that covers the whole body stands for it.
            const bool whole =
                range && range->first == 0u && range->total && *range->last + 1 == *range->total;
            if (!whole) {
                return failed(BodyVerdict::incomplete);
            }
            check.total = range->total;
        } else {
            const auto piece = asked_piece(*asked, head.content_range);
            if (!piece) {
                return failed(BodyVerdict::range_mismatch);
            }
            check.offset = *piece->first;
            check.total = piece->total ? piece->total : asked->total;
        }
    }
    // Every range is judged as a whole body is: a cache may answer any of
    // them with a page.
    if (text_type(head.content_type) || page_start(first_bytes)) {
        return failed(BodyVerdict::web_page);
    }
    // Later ranges are not judged as text: a track's tail may be an ID3v1 tag
    // or lyrics. An empty body is judged when the file is finished.
    if (check.offset == 0 && !first_bytes.empty() && looks_like_text(first_bytes)) {
        return failed(BodyVerdict::not_audio);
    }
    return check;
}

}  // namespace vx
