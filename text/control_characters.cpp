/*
 * Scans code page 936 text for a control byte, stepping over each lead-and-trail pair as one
 * double-byte character and judging every other byte alone.
 */
#include "text/control_characters.h"

namespace vx {
namespace {

bool lead_byte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool trail_byte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

bool control_byte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

bool holds_control_character(std::string_view cp936) {
    for (std::size_t i = 0; i < cp936.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp936[i]);
        // A lead byte with no valid trail, or at the very end, is judged alone: a final 0x81
        // counts as a C1 control.
        if (lead_byte(byte) && i + 1 < cp936.size() &&
            trail_byte(static_cast<unsigned char>(cp936[i + 1]))) {
            ++i;  // a double-byte character
            continue;
        }
        if (control_byte(byte)) {
            return true;
        }
    }
    return false;
}

}  // namespace vx
