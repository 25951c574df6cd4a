#pragma once

// Names of the hidden files that live beside a track: "." + the track's file
// name + a suffix such as ".part". A name too long for the file system is cut,
// and then carries a hash of the whole file name, so that two long names that
// begin alike still get hidden files of their own.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

inline constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX on Linux file systems

// The longest start of `utf8` of at most `max_bytes` bytes that ends where a
// character ends (a cut never splits a UTF-8 sequence).
std::string_view cut_at_character(std::string_view utf8, std::size_t max_bytes);

// Sixteen hex digits of a 64-bit FNV-1a hash: the same on every run and build,
// so that a later run finds the hidden files an earlier one left.
std::string name_hash(std::string_view text);

// "." + `file_name` + `suffix` when that fits in a file name; else "." + the
// cut `file_name` + "~" + name_hash(file_name) + `suffix`.
std::string hidden_name(std::string_view file_name, std::string_view suffix);

}  // namespace vx
