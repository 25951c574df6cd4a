#pragma once

// What the list says about what the collection remembers: tracks saved
// before, new tracks, how a Download all ended, and how the collection's
// file opened (code page 936).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "text/text.h"

namespace vx {

// "已下载过": a row Download all passed over.
Text collected_status_text();
// "新曲目": the new mark's tooltip.
Text new_track_note();

// "已下载过：~/Music/Vellumix/舞曲.mp3，2026-12-01": where and when a track
// was saved before, the home folder written "~", the day in local time.
Text saved_before_note(const std::filesystem::path& file, std::int64_t saved_at,
                       std::string_view home);

// "找到 120 首，其中 8 首是新的".
Text found_new_text(int found, int new_tracks);

// How a Download all ended: tracks moved, tracks the server said were
// current, failures, and those passed over as saved before.
struct RunCounts {
    int fetched = 0;
    int unchanged = 0;
    int failed = 0;
    int skipped = 0;
};
// "全部下载完成：3 首新下载，17 首已是最新，1 首失败", and "，5 首已下载过"
// when some were passed over.
Text download_summary_text(const RunCounts& counts);

// The hint the empty list shows once when the collection's file was broken
// and put aside under `put_aside`'s name.
Text collection_put_aside_note(const std::filesystem::path& put_aside);
// A later program's file: the program runs without a collection.
Text collection_too_new_note();
// No collection could be opened at all.
Text collection_unavailable_note();

}  // namespace vx
