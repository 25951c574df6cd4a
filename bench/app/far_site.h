#pragma once

// What the far-network benchmark's cases share: the far site's shape (a round
// trip of 100 ms before every answer, two on a new connection, and media
// bodies at 500 KiB/s per connection), its media addresses, and how the
// results are counted and judged.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_site.h"

namespace vx::bench {

inline constexpr std::chrono::milliseconds kRoundTrip{100};
inline constexpr std::size_t kPace = 500 * 1024;
inline constexpr int kListKind = 1;
inline constexpr double kMiB = 1024.0 * 1024.0;

// `tracks` on the list page, each a media file of `size` bytes (0: small ones).
DemoSiteOptions far_site(int tracks, std::size_t size, bool cut_once);

std::vector<std::string> media_addresses(const DemoSite& site);

// Files of exactly `size` bytes, part files and other hidden files left out.
int whole_files(const std::filesystem::path& folder, std::size_t size);

// Files in `folder` whose bytes are those the site serves for its tracks.
int files_as_served(const DemoSite& site, const std::filesystem::path& folder);

const char* verdict(bool pass);

double seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace vx::bench
