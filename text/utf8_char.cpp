/*
 * Decodes one UTF-8 character strictly. The lead byte sets the length, the first code bits and the
 * allowed range of the second byte, which shuts out overlong forms, surrogates and values above
 * U+10FFFF. Any fault gives U+FFFD with the count of bytes read before it.
 */
#include "text/utf8_char.h"

namespace vx {

Utf8Char utf8_char_at(std::string_view text, std::size_t at) {
    constexpr Utf8Char kInvalid1{U'\uFFFD', 1, false};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return kInvalid1;  // C0, C1, F5-FF and continuation bytes start nothing
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            // A cut sequence takes the bytes read so far: E4 B8 at the end of the text gives
            // length 2.
            return {U'\uFFFD', k, false};
        }
        const unsigned next = byte(at + k);
        if (next < low || next > high) {
            return {U'\uFFFD', k, false};
        }
        // Only the second byte has a narrowed range; for E4 B8 AD the code grows 0x4, 0x138,
        // 0x4E2D.
        low = 0x80;
        high = 0xBF;
        code = code << 6 | (next & 0x3F);
    }
    return {code, length, true};
}

}  // namespace vx
