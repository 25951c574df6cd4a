/*
 * Decodes %XX escapes, and pairs the header's encoder with a predicate that keeps printable ASCII,
 * so that kept_bytes and bytes_kept give back any bytes unchanged.
 */
#include "text/percent_escape.h"

#include <utility>

namespace vx {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Fewer than two characters after the "%" cannot hold an escape, so "a%4" fails instead of
        // copying its tail.
        if (text.size() - i < 3) {
            return std::nullopt;
        }
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step, this passes the "%" and both hex digits.
        i += 2;
    }
    return out;
}

std::string kept_bytes(std::string_view bytes) {
    return percent_encoded(
        bytes, [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%'; });
}

std::string bytes_kept(std::string_view text) {
    std::optional<std::string> bytes = percent_decoded(text);
    // kept_bytes always escapes "%", so a text with a bad escape such as "50%" is not its output
    // and comes back as it is.
    return bytes ? std::move(*bytes) : std::string(text);
}

}  // namespace vx
