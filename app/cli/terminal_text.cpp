/*
 * Makes text from the site fit for a terminal, for JSON and for column layout, walking UTF-8 one
 * character at a time with utf8_char_at and always advancing by that character's length, so a
 * broken sequence never stalls a loop. terminal_safe and json_string escape what could alter a
 * terminal or break a line, each in its own form. display_width and cut_to_width share code_width,
 * so a cut string measures exactly what the column count allowed.
 */
#include "app/cli/terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "text/utf8_char.h"

namespace vx {
namespace {

// C0 below 0x20, DEL at 0x7F and C1 from 0x80 to 0x9F; tab and line feed fall in C0, so they are
// escaped too.
bool is_control(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// The marks that reorder or break the text around them: a name could make a
// line read other than its bytes say, or split it in two.
bool is_layout_mark(char32_t code) {
    // 0x202A–0x202E are the embeddings and overrides, 0x2066–0x2069 the isolates.
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x2028 || code == 0x2029;
}

std::string hex_escape(char32_t code) {
    char escaped[8];
    // Every code passed here is below 0x100, so two hex digits are enough: ESC (0x1B) gives
    // "\x1B", five bytes with its zero.
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
    return escaped;
}

std::string code_escape(char32_t code) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(code));
    return escaped;
}

// East Asian wide and full-width ranges, and the zero-width marks.
int code_width(char32_t code) {
    // The zero-width space, the combining diacritics and the variation selectors take no column of
    // their own.
    if (code == 0x200B || (code >= 0x0300 && code <= 0x036F) ||
        (code >= 0xFE00 && code <= 0xFE0F)) {
        return 0;
    }
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
                      (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
                      (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                      (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

std::string terminal_safe(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char one = utf8_char_at(utf8, at);
        if (!one.valid) {
            // Each byte of a broken sequence is escaped on its own: a lone 0xC3 gives "\xC3".
            for (std::size_t i = 0; i < one.length; ++i) {
                out += hex_escape(static_cast<unsigned char>(utf8[at + i]));
            }
        } else if (is_control(one.code)) {
            out += hex_escape(one.code);
        } else if (is_layout_mark(one.code)) {
            out += code_escape(one.code);
        } else {
            out.append(utf8.substr(at, one.length));
        }
        at += one.length;
    }
    return out;
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char one = utf8_char_at(utf8, at);
        if (!one.valid) {
            out += "\\uFFFD";  // JSON is UTF-8: no byte of a broken sequence goes out
        } else if (one.code == '"' || one.code == '\\') {
            out += '\\';
            out += static_cast<char>(one.code);
        } else if (is_control(one.code)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(one.code));
            out += escaped;
        } else {
            out.append(utf8.substr(at, one.length));
        }
        at += one.length;
    }
    return out + "\"";
}

int display_width(std::string_view utf8) {
    int columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char one = utf8_char_at(utf8, at);
        columns += code_width(one.code);
        at += one.length;
    }
    return columns;
}

std::string cut_to_width(std::string_view utf8, int columns) {
    int used = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Char one = utf8_char_at(utf8, at);
        const int width = code_width(one.code);
        // Stops before the first character that would overflow: "ab中" in 3 columns uses 2 for
        // "ab", and 中 would make 4, so "ab" is returned.
        if (used + width > columns) {
            break;
        }
        used += width;
        at += one.length;
    }
    return std::string(utf8.substr(0, at));
}

}  // namespace vx
