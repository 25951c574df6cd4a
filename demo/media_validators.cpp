#include "demo/media_validators.h"

#include <cstdint>
#include <cstdio>

namespace vx {
namespace {

// FNV-1a, 64 bits: stable across runs and builds, unlike std::hash.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001B3ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kPrime;
    }
    return hash;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// If-None-Match compares weakly: a "W/" prefix does not matter.
std::string_view without_weak_mark(std::string_view tag) {
    return tag.starts_with("W/") ? tag.substr(2) : tag;
}

}  // namespace

bool not_modified(std::string_view if_none_match, std::string_view if_modified_since,
                  std::string_view etag, std::string_view last_modified) {
    if (!if_none_match.empty()) {
        while (!if_none_match.empty()) {
            const auto comma = if_none_match.find(',');
            const std::string_view tag = trimmed(if_none_match.substr(0, comma));
            if (tag == "*" || without_weak_mark(tag) == without_weak_mark(etag)) {
                return true;
            }
            if_none_match = comma == std::string_view::npos ? std::string_view()
                                                            : if_none_match.substr(comma + 1);
        }
        return false;
    }
    // The files never change: the date they were given is the only one that
    // says a copy is current.
    return !if_modified_since.empty() && trimmed(if_modified_since) == last_modified;
}

std::string media_etag(std::string_view path, std::string_view title, std::size_t size) {
    constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325ULL;
    std::uint64_t hash = fnv1a(kOffsetBasis, path);
    hash = fnv1a(hash, std::string_view("\n"));
    hash = fnv1a(hash, title);
    char text[40];
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash),
                  size);
    return text;
}

}  // namespace vx
