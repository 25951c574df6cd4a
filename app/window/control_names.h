#pragma once

// The main window's controls keep the names they were designed with; Qt
// takes them in UTF-8.

namespace vx::control_names {

inline constexpr const char* kAddressBox = "编辑框2";
inline constexpr const char* kSearchButton = "按钮1";
inline constexpr const char* kPauseButton = "按钮2";
inline constexpr const char* kStopButton = "按钮3";
inline constexpr const char* kDownloadAllButton = "按钮4";
inline constexpr const char* kVersionLabel = "标签1";
inline constexpr const char* kTrackList = "超级列表框1";

}  // namespace vx::control_names
