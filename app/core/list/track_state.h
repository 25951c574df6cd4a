#pragma once

// A track's download state as a value, and the texts the list shows for it.
// The workers decide on the value; only the list's status cell and its
// tooltip turn it into words.

#include <cstdint>
#include <optional>
#include <variant>

#include "download/file_fetch.h"
#include "text/text.h"

namespace vx {

// Status texts of the status column (code page 936).
inline constexpr const char* kStatusReady = "\xD7\xBC\xB1\xB8\xCF\xC2\xD4\xD8";   // 准备下载
inline constexpr const char* kStatusDone = "\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6";    // 下载成功
inline constexpr const char* kStatusFailed = "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";  // 下载失败

// A row just appended, before the search marks it ready: shown empty.
struct TrackUnmarked {
    bool operator==(const TrackUnmarked&) const = default;
};
struct TrackReady {
    bool operator==(const TrackReady&) const = default;
};
struct TrackDownloading {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = std::nullopt;
    // Averaged over the last few seconds; none before the body flows, or
    // while it does not (a retry waiting, a resume just begun).
    std::optional<double> bytes_per_second = std::nullopt;
    // The row's own worker is paused.
    bool paused = false;
    bool operator==(const TrackDownloading&) const = default;
};
struct TrackDone {
    Text note;  // the tooltip; usually empty
    bool operator==(const TrackDone&) const = default;
};
// A download that Stop ended partway, or that was under way when the window
// closed: "已停止 22%". Due: the next download goes on from there.
struct TrackStopped {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total = std::nullopt;
    bool operator==(const TrackStopped&) const = default;
};
// A track saved before, in any folder, that Download all passed over: "已下载过".
struct TrackCollected {
    bool operator==(const TrackCollected&) const = default;
};
struct TrackFailed {
    FetchFailure kind = FetchFailure::none;
    Text reason;  // the tooltip
    bool operator==(const TrackFailed&) const = default;
};

using TrackState = std::variant<TrackUnmarked, TrackReady, TrackDownloading, TrackDone, TrackFailed,
                                TrackStopped, TrackCollected>;

// What the status cell says: "准备下载", "下载中 37% 1.2 MB/s", "已暂停 37%",
// "下载成功", "下载失败", "已停止 22%", "已下载过" (empty while unmarked).
Text status_text(const TrackState& state);
// The status cell's tooltip: a failure's reason, a done track's note, or
// where a stopped download goes on from.
Text status_tip(const TrackState& state);
// Download all takes rows that are ready, those that failed or stopped
// before, and those it passed over as saved before (fetched once the user
// no longer wants them passed over).
bool is_due(const TrackState& state);

}  // namespace vx
