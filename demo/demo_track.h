#pragma once

// One track of the demo catalogue: what its list row, its track page and its
// media file are made from. The pages and the site both read it, so it stands
// apart from the site that serves them.

#include <cstddef>

#include "demo/silent_mp3.h"
#include "text/text.h"

namespace vx {

struct DemoTrack {
    Text name;      // as the list page shows it, code page 936
    Text link;      // the track page's link as the list page gives it
    Text media_id;  // what the track page's script names
    // The file the media server sends for it. Sites that make large files
    // (DemoSiteOptions::mp3_size > 0) stream them and leave this empty: then
    // DemoSite::mp3_file gives the bytes.
    Bytes mp3;
    std::size_t mp3_length = 0;       // the length of that file in bytes
    Mp3Tags tags = Mp3Tags::unicode;  // how its file's tags are written
};

}  // namespace vx
