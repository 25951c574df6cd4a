#pragma once

// Why a row got no MP3 address although its track page was asked for, in the
// words a user reads (code page 936): the page could not be read, its link
// led off the site, or no media server is known for the site.

#include "app/core/list/track_state.h"
#include "text/text.h"

namespace vx {

// "无法读取曲目页 HOST：连接被拒绝" (or "连接超时", "找不到服务器",
// "服务器没有响应", "返回 HTTP 404"...); "曲目页链接指向其他网站，没有读取";
// "未设置媒体服务器：请用 --media-base 或“站点…”设置".
Text page_failure_reason(const PageFailure& failure);

}  // namespace vx
