#pragma once

// Why a row got no MP3 address although its track page was asked for, in the
// words a user reads (code page 936): the page could not be read, its link
// led off the site, or no media server is known for the site.

#include <string_view>

#include "text/text.h"

namespace vx {

// For a track page fetched with web_access from `address`: its `status_text`
// and libcurl's `transport_code`; `proxied` when the request went through a
// proxy. "无法读取曲目页 HOST：连接被拒绝" (or "连接超时", "找不到服务器",
// "服务器没有响应", "返回 HTTP 404"...). Empty when the page came.
Text track_page_failure(std::string_view address, std::string_view status_text, int transport_code,
                        bool proxied);

// "曲目页链接指向其他网站，没有读取"
Text off_site_link_reason();

// "未设置媒体服务器：请用 --media-base 或“站点…”设置"
Text no_media_server_reason();

}  // namespace vx
