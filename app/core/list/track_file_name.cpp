#include "app/core/list/track_file_name.h"

#include <vector>

#include "text/utf8_char.h"

namespace vx {
namespace {

constexpr std::string_view kExtension = ".mp3";
constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";     // U+FFFD

bool unsafe_byte(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F) {
        return true;
    }
    constexpr std::string_view kReserved = "\\/:*?\"<>|";
    return kReserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool trimmed_character(std::string_view character) {
    return character == " " || character == "." || character == kFullWidthSpace;
}

// The name cut into characters, so that a cut never splits one. A byte that
// is no character shows as U+FFFD: the file name is always valid UTF-8.
std::vector<std::string_view> characters_of(std::string_view name) {
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Char character = utf8_char_at(name, i);
        characters.push_back(character.valid ? name.substr(i, character.length) : kReplacement);
        i += character.length;
    }
    return characters;
}

void trim(std::vector<std::string_view>& characters) {
    std::size_t first = 0;
    while (first < characters.size() && trimmed_character(characters[first])) {
        ++first;
    }
    std::size_t last = characters.size();
    while (last > first && trimmed_character(characters[last - 1])) {
        --last;
    }
    characters =
        std::vector<std::string_view>(characters.begin() + static_cast<std::ptrdiff_t>(first),
                                      characters.begin() + static_cast<std::ptrdiff_t>(last));
}

// The characters that fit in `room` bytes, from the first.
void keep_room(std::vector<std::string_view>& characters, std::size_t room) {
    std::size_t bytes = 0;
    std::size_t kept = 0;
    while (kept < characters.size() && bytes + characters[kept].size() <= room) {
        bytes += characters[kept].size();
        ++kept;
    }
    characters.resize(kept);
}

// In UTF-8 every byte below 0x80 is a character of its own, so replacing
// one never cuts a character.
std::string joined_safe(const std::vector<std::string_view>& characters) {
    std::string joined;
    for (const std::string_view character : characters) {
        joined += character;
    }
    for (char& byte : joined) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80 && unsafe_byte(value)) {
            byte = '_';
        }
    }
    return joined;
}

}  // namespace

std::optional<std::string> track_file_name(std::string_view name) {
    std::vector<std::string_view> characters = characters_of(name);
    trim(characters);
    keep_room(characters, kMaxNameBytes - kExtension.size());
    // Shortening may have left a space or a dot at the end.
    trim(characters);

    const std::string file = joined_safe(characters);
    if (file.empty() || file == "." || file == "..") {
        return std::nullopt;
    }
    return file + std::string(kExtension);
}

}  // namespace vx
