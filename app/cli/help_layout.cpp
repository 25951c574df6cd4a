#include "app/cli/help_layout.h"

#include <algorithm>
#include <utility>

#include "app/cli/terminal_text.h"
#include "text/utf8_char.h"

namespace vx {
namespace {

// Marks after which a line may break: they end a phrase.
bool ends_phrase(char32_t code) {
    constexpr std::u32string_view kMarks = U"，。；：、！？）」』”";
    return kMarks.find(code) != std::u32string_view::npos;
}

// Marks before which a line may break: they open one.
bool opens_phrase(char32_t code) {
    constexpr std::u32string_view kMarks = U"（「『“";
    return kMarks.find(code) != std::u32string_view::npos;
}

void push_line(std::string line, std::vector<std::string>& lines) {
    // A space at the end of a line is none of the reader's business.
    while (line.ends_with(' ')) {
        line.pop_back();
    }
    lines.push_back(std::move(line));
}

// One line of text (no line ends) wrapped.
void wrap_line(std::string_view line, int width, std::vector<std::string>& lines) {
    std::string current;
    int used = 0;
    // Where `current` may be broken: the bytes kept before the break, and
    // where the next line's text starts in `current`.
    std::size_t keep = std::string::npos;
    std::size_t resume = 0;
    // Where the last character in `current` starts.
    std::size_t last_start = 0;
    char32_t previous = 0;
    for (std::size_t at = 0; at < line.size();) {
        const Utf8Char one = utf8_char_at(line, at);
        const std::string_view bytes = line.substr(at, one.length);
        at += one.length;
        if (one.code == U' ') {
            keep = current.size();
            resume = current.size() + 1;
        } else if ((opens_phrase(one.code) || ends_phrase(previous)) && !ends_phrase(one.code)) {
            // Between two closing marks ("）。") is no place to break either.
            keep = current.size();
            resume = current.size();
        }
        previous = one.code;
        const int columns = display_width(bytes);
        if (used + columns > width && !current.empty()) {
            if (keep == std::string::npos || keep == 0) {
                // No place to break: cut where the line is full, though never
                // just before a mark that ends a phrase.
                keep = ends_phrase(one.code) && last_start > 0 ? last_start : current.size();
                resume = keep;
            }
            push_line(current.substr(0, keep), lines);
            current.erase(0, resume);
            keep = std::string::npos;
            used = display_width(current);
            if (one.code == U' ' && current.empty()) {
                continue;  // a space that falls at a break goes
            }
        }
        last_start = current.size();
        current += bytes;
        used += columns;
    }
    push_line(std::move(current), lines);
}

}  // namespace

std::vector<std::string> wrap_words(std::string_view utf8, int width) {
    std::vector<std::string> lines;
    width = std::max(width, 1);
    for (std::size_t start = 0; start <= utf8.size();) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        wrap_line(utf8.substr(start, end - start), width, lines);
        start = end + 1;
    }
    return lines;
}

std::string help_table(std::span<const HelpRow> rows, int width, int indent, int widest_term) {
    int column = 0;
    for (const HelpRow& row : rows) {
        const int term = display_width(row.term);
        if (term <= widest_term) {
            column = std::max(column, term);
        }
    }
    column += indent + 2;
    const std::string margin(static_cast<std::size_t>(column), ' ');
    std::string out;
    for (const HelpRow& row : rows) {
        std::string first = std::string(static_cast<std::size_t>(indent), ' ') + row.term;
        const int used = display_width(first);
        const bool apart = used + 2 > column;
        if (apart) {
            out += first + "\n";
            first = margin;
        } else {
            first += std::string(static_cast<std::size_t>(column - used), ' ');
        }
        const std::vector<std::string> lines = wrap_words(row.text, width - column);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            out += (index == 0 ? first : margin) + lines[index] + "\n";
        }
    }
    return out;
}

}  // namespace vx
