#pragma once

// Whether a text in code page 936 holds a control character: one a terminal or
// a shell may act on when the text is pasted, so that such a text is never
// shown as an address or copied.

#include <string_view>

namespace vx {

// The text is read by characters. A lead byte (0x81-0xFE) followed by a trail
// byte (0x40-0x7E, 0x80-0xFE) is one double-byte character, never a control,
// whatever its bytes. Every other byte is a character of its own, and a
// control when it is C0 (0x00-0x1F), DEL (0x7F) or C1 (0x80-0x9F: a lone
// byte there is no character of the code page).
bool holds_control_character(std::string_view cp936);

}  // namespace vx
