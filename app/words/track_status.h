#pragma once

// The words a row's state shows: the status cell's text and its tooltip,
// and the name cell's tooltip (code page 936).

#include <string_view>

#include "app/core/list/track_list.h"
#include "app/core/list/track_state.h"
#include "text/text.h"

namespace vx {

// What the status cell says: "准备下载", "下载中 37% 1.2 MB/s", "已暂停 37%",
// "下载成功", "下载失败", "已停止 22%", "已下载过" (empty while unmarked).
Text status_text(const TrackState& state);
// The status cell's tooltip: a failure's reason, a done track's note, or
// where a stopped download goes on from.
Text status_tip(const TrackState& state);

// A row's cell as the list shows it: its text, the status from its state.
Text row_cell(const TrackRow& row, int column);
// A cell's tooltip: the status cell's comes from the state and says where the
// track was saved before (`home` shortens the folder); the name cell's
// carries the new mark.
Text row_tip(const TrackRow& row, int column, std::string_view home);

}  // namespace vx
