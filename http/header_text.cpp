/*
 * Rewrites and searches raw CR LF header text. normalize_header_names upper-cases the first letter
 * of each dash-separated piece of every header name and leaves the other letters as they are. The
 * search helpers return the text before or after a marker, or empty text when the marker is
 * missing. The arithmetic here counts positions from 1.
 */
#include "http/header_text.h"

#include <string>

#include "text/ascii_case.h"

namespace vx {

Text normalize_header_names(std::string_view headers) {
    std::string out;
    out.reserve(headers.size());
    for (const Text& line : split(headers, "\r\n")) {
        const Position colon = find_first(line, ":");
        if (colon == kNotFound) {
            continue;  // empty lines and the status line carry no header
        }
        // For example, "content-type: x" has its colon at 13, so the name is the first 12
        // characters. After it becomes "Content-Type", the last 15 - 12 = 3 characters, ": x",
        // follow it.
        const Text name = left(line, colon - 1);
        std::string new_name;
        if (find_first(name, "-") != kNotFound) {
            // Dashes that end the name give no piece; they come back with the
            // rest of the line below.
            bool first = true;
            for (const Text& word : split(name, "-")) {
                if (!first) {
                    new_name += '-';
                }
                new_name += capitalize_first_letter(word).str();
                first = false;
            }
        } else {
            new_name = capitalize_first_letter(name).str();
        }
        out += new_name;
        out += right(line, static_cast<Position>(line.size() - new_name.size())).str();
        out += "\r\n";
    }
    // Drops the CR LF after the last line, so lines are separated, not ended; with no header line
    // the result is empty.
    if (out.size() >= 2) {
        out.resize(out.size() - 2);
    }
    return Text(std::move(out));
}

Text capitalize_first_letter(std::string_view text) {
    std::string out(text);
    if (!out.empty()) {
        out.front() = ascii_upper(out.front());
    }
    return Text(std::move(out));
}

// For example, "Content-Length: 10" with name "Content-Length" gives "10". The name comparison is
// case-sensitive, and a matching line without the marker gives empty text.
Text header_value(std::string_view headers, std::string_view name) {
    const std::string marker = std::string(name) + ": ";
    for (const Text& line : split(headers, "\r\n")) {
        if (line.view().substr(0, name.size()) == name) {
            // The first line that begins with the name decides, even when its
            // own header name is longer.
            return text_after_last(line, marker);
        }
    }
    return Text();
}

Text text_after_last(std::string_view text, std::string_view marker, std::optional<Position> start,
                     bool ignore_case) {
    // Without start the search runs back from past the end, so the last marker in the whole text
    // is found.
    const Position before = start.value_or(static_cast<Position>(text.size()) + 1);
    const Position found = find_last(text, marker, before, ignore_case);
    if (found == kNotFound) {
        return Text();
    }
    return right(text, static_cast<Position>(text.size() - marker.size()) - found + 1);
}

Text text_before_first(std::string_view text, std::string_view marker, Position start,
                       bool ignore_case) {
    // A start of 0 or below searches from the first character.
    const Position from = start > 0 ? start : 1;
    const Position found = find_first(text, marker, from, ignore_case);
    if (found == kNotFound) {
        return Text();
    }
    return left(text, found - 1);
}

}  // namespace vx
