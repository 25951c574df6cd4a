#pragma once

// A track the download worker has in place, told to whoever keeps the
// collection: where it lies and what it was asked as.

#include <cstdint>
#include <filesystem>
#include <string>

#include "download/origin_attributes.h"
#include "text/text.h"

namespace vx {

struct SavedTrack {
    Text link;         // the row's link, relative to the catalogue site
    Text name;         // UTF-8
    Text mp3_address;  // as asked
    std::filesystem::path folder;
    std::string file_name;
    std::uint64_t size = 0;
    // "etag:..." or "last-modified:..." as the file records it; empty when none.
    std::string validator;
    // The catalogue site the row's list was read from (catalogue_site_of):
    // with the link, the track's identity.
    Text site = {};
};

// The validator a file records, as the collection keeps it.
inline std::string recorded_validator(const TrackOrigin& origin) {
    const char* kind = origin.validator.kind == ValidatorKind::etag ? "etag:" : "last-modified:";
    return kind + origin.validator.value;
}

}  // namespace vx
