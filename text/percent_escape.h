#pragma once

// Bytes written as %XX. A stored address or identity must read back as the
// very bytes that were sent, whatever they are, while staying plain text.

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// `bytes` with every byte for which `plain(byte)` is false written as %XX
// (upper-case hex).
template <class Plain>
std::string percent_encoded(std::string_view bytes, Plain plain);

// The bytes of `text` with every %XX decoded (either case of hex); nullopt
// when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decoded(std::string_view text);

// Printable ASCII other than "%" stays as it is; "%" and every other byte
// is escaped. Addresses and identities of plain ASCII read the same either way.
std::string kept_bytes(std::string_view bytes);
// The bytes kept_bytes() was given; text it did not write is taken as it is.
std::string bytes_kept(std::string_view text);

template <class Plain>
std::string percent_encoded(std::string_view bytes, Plain plain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (plain(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace vx
