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

}  // namespace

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
