/*
 * Extracts a list page's title. A case-insensitive byte search finds the first real title start
 * tag and the next closing tag after its '>'. The bytes between are then copied with white space
 * folded and trimmed, up to a fixed cap.
 */
#include "app/core/site/list_page_title.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace vx {
namespace {

constexpr std::size_t kMaxTitleBytes = 4096;

// '<', '>' and '/' are never the second byte of a code page 936 character,
// so a search for the tags in ASCII finds no false start inside one.
std::size_t find_ignoring_case(std::string_view text, std::string_view word, std::size_t from) {
    // Clamping `from` to the size lets a start past the end return npos instead of forming an
    // iterator beyond the text.
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                    text.end(), word.begin(), word.end(), [](char a, char b) {
                        // Both bytes go through unsigned char so that bytes above 0x7F are valid
                        // arguments to tolower.
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

bool white(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' ||
           byte == '\v';
}

}  // namespace

Text list_page_title(const Text& page) {
    const std::string_view text = page.view();
    std::size_t open = find_ignoring_case(text, "<title", 0);
    // "<titles>" or "<title-x>" is another element.
    while (open != std::string_view::npos && open + 6 < text.size() && text[open + 6] != '>' &&
           !white(text[open + 6])) {
        // Searching again from open + 6 skips the rejected match. A "<title" at the very end of
        // the text leaves the loop, and the '>' search then yields the empty result.
        open = find_ignoring_case(text, "<title", open + 6);
    }
    if (open == std::string_view::npos) {
        return {};
    }
    // The '>' closes the start tag whatever attributes it carries, e.g. '<title lang="x">'.
    const std::size_t start = text.find('>', open);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = find_ignoring_case(text, "</title", start + 1);
    if (end == std::string_view::npos) {
        return {};
    }
    std::string title;
    bool space = false;
    for (const char byte : text.substr(start + 1, end - start - 1)) {
        if (white(byte)) {
            // White space before any kept byte sets no pending space, and a trailing run leaves
            // one that is never written. So "  a \n b " gives "a b".
            space = !title.empty();
            continue;
        }
        if (space) {
            title += ' ';
            space = false;
        }
        title += byte;
        // The check follows each appended byte, so the result never exceeds kMaxTitleBytes bytes.
        if (title.size() >= kMaxTitleBytes) {
            break;
        }
    }
    return Text(std::move(title));
}

}  // namespace vx
