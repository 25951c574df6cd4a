/*
 * Runs a single attempt by building a TrackDownload for the URL and target and returning its
 * result.
 */
#include "download/file_fetch.h"

#include "download/track_download.h"

namespace vx {

FileFetchResult fetch_to_file(std::string_view url, const std::filesystem::path& target,
                              const FileFetchOptions& options) {
    return TrackDownload(url, target, options).run();
}

}  // namespace vx
