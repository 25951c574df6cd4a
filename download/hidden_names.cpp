/*
 * Builds each hidden name in hidden_name, which uses cut_at_character and name_hash only when the
 * plain name would pass kMaxNameBytes.
 */
#include "download/hidden_names.h"

#include <cstdint>

#include "text/stable_hash.h"

namespace vx {
namespace {

constexpr std::string_view kHashMark = "~";
constexpr std::size_t kHashDigits = 16;

bool continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view cut_at_character(std::string_view utf8, std::size_t max_bytes) {
    if (utf8.size() <= max_bytes) {
        return utf8;
    }
    std::size_t cut = max_bytes;
    // The first byte left out must begin a character; at most three
    // continuation bytes belong to one.
    for (int step = 0; step < 3 && cut > 0 && continuation_byte(utf8[cut]); ++step) {
        --cut;
    }
    return utf8.substr(0, cut);
}

std::string name_hash(std::string_view text) {
    std::uint64_t hash = stable_hash(text);
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string digits(kHashDigits, '0');
    // Digits fill from the right, so the hash reads as big-endian hex.
    for (std::size_t i = kHashDigits; i > 0; --i) {
        digits[i - 1] = kDigits[hash & 0xF];
        hash >>= 4;
    }
    return digits;
}

std::string hidden_name(std::string_view file_name, std::string_view suffix) {
    std::string name = ".";
    if (1 + file_name.size() + suffix.size() <= kMaxNameBytes) {
        name += file_name;
    } else {
        const std::size_t fixed = 1 + kHashMark.size() + kHashDigits + suffix.size();
        // When the suffix leaves no room, the cut file name is empty.
        const std::size_t room = fixed < kMaxNameBytes ? kMaxNameBytes - fixed : 0;
        name += cut_at_character(file_name, room);
        name += kHashMark;
        name += name_hash(file_name);
    }
    name += suffix;
    return name;
}

}  // namespace vx
