/*
 * Builds the slow demo site's options and the helpers every case uses to judge its results: the
 * media addresses for aria2c, counts of finished files by size or by exact content, the PASS/MISS
 * word and elapsed seconds. far_site takes the round trip and pace from the shared constants, so
 * each case sees the same far network. The only state involved belongs to the DemoSite passed in.
 */
#include "bench/app/far_site.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace vx::bench {

DemoSiteOptions far_site(int tracks, std::size_t size, bool cut_once) {
    DemoSiteOptions options;
    options.tracks_per_page = tracks;
    options.mp3_size = size;
    options.round_trip = kRoundTrip;
    options.media_pace = kPace;
    options.cut_media_once = cut_once;
    return options;
}

std::vector<std::string> media_addresses(const DemoSite& site) {
    std::vector<std::string> addresses;
    for (const DemoTrack& track : site.tracks(kListKind)) {
        addresses.push_back((site.addresses().media_base + track.media_id + ".mp3").str());
    }
    return addresses;
}

// Names starting with a dot are skipped so part files don't count. The size must match exactly, so
// a file that is too long is not whole either.
int whole_files(const std::filesystem::path& folder, std::size_t size) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".") && entry.is_regular_file(error) &&
            entry.file_size(error) == size) {
            ++count;
        }
    }
    return count;
}

// Each file is read completely and compared with the bytes the site serves, so a file with the
// right size but wrong content is not counted. Two identical copies of one track would both count.
int files_as_served(const DemoSite& site, const std::filesystem::path& folder) {
    std::set<std::string> served;
    for (const DemoTrack& track : site.tracks(kListKind)) {
        served.insert(site.mp3_file(track));
    }
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(".") || !entry.is_regular_file(error)) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        // An empty or unreadable file gives an empty string, which matches only if the site serves
        // an empty body.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        count += served.contains(bytes) ? 1 : 0;
    }
    return count;
}

const char* verdict(bool pass) {
    return pass ? "PASS" : "MISS";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vx::bench
